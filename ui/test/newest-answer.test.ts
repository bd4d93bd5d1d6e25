import { describe, expect, it } from 'vitest';
import { newestAnswer, type Answer } from '../src/lib/newest-answer';

/** A request whose answer the test gives, when it wants. */
function pending() {
  const waiting = new Map<string, { resolve: (v: string) => void; reject: (e: unknown) => void }>();
  const send = (args: string) =>
    new Promise<string>((resolve, reject) => waiting.set(args, { resolve, reject }));
  return { send, waiting };
}
const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

describe('newestAnswer', () => {
  it.each<[string, [string, 'ok' | 'fail'][], Answer<string>[]]>([
    [
      'in order',
      [
        ['a', 'ok'],
        ['b', 'ok'],
      ],
      [{ ok: true, value: 'b!' }],
    ],
    [
      'the newest first, an older one last',
      [
        ['b', 'ok'],
        ['a', 'ok'],
      ],
      [{ ok: true, value: 'b!' }],
    ],
    [
      'an older failure last',
      [
        ['b', 'ok'],
        ['a', 'fail'],
      ],
      [{ ok: true, value: 'b!' }],
    ],
    [
      'the newest failing',
      [
        ['a', 'ok'],
        ['b', 'fail'],
      ],
      [{ ok: false, error: 'b failed' }],
    ],
  ])('hands on only the newest answer, answers coming %s', async (_, order, heard) => {
    const { send, waiting } = pending();
    const requests = newestAnswer(send);
    const answers: Answer<string>[] = [];
    requests.ask('a', (answer) => answers.push(answer));
    requests.ask('b', (answer) => answers.push(answer));
    for (const [args, outcome] of order) {
      const request = waiting.get(args)!;
      if (outcome === 'ok') request.resolve(`${args}!`);
      else request.reject(`${args} failed`);
      await settle();
    }
    expect(answers).toEqual(heard);
  });

  it('drops every answer on its way', async () => {
    const { send, waiting } = pending();
    const requests = newestAnswer(send);
    const answers: unknown[] = [];
    requests.ask('a', (answer) => answers.push(answer));
    requests.drop();
    waiting.get('a')!.resolve('late');
    await settle();
    expect(answers).toEqual([]);
  });
});
