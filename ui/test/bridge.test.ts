import { afterEach, describe, expect, it } from 'vitest';
import {
  NO_HOST_MESSAGE,
  appVersion,
  failureOf,
  invoke,
  listen,
  openFileDialog,
} from '../src/bridge';
import { installFakeHost, removeFakeHost } from './support/fake-host';

afterEach(removeFakeHost);

describe('bridge', () => {
  it('passes name and arguments through and resolves with the result', async () => {
    const host = installFakeHost({
      'invoke:invoke_info': (args) => ({ total: 3, columns: ['a'], seen: args.table }),
      'shell:version': () => '0.7.3',
    });
    await expect(invoke('invoke_info', { table: 't1' })).resolves.toEqual({
      total: 3,
      columns: ['a'],
      seen: 't1',
    });
    await expect(appVersion()).resolves.toBe('0.7.3');
    expect(host.calls.map((call) => call.name)).toEqual(['invoke:invoke_info', 'shell:version']);
  });

  it.each([
    ['a string', () => Promise.reject('no such table'), 'no such table'],
    ['an Error', () => Promise.reject(new Error('disk full')), 'disk full'],
    [
      'a synchronous throw',
      () => {
        throw new TypeError('bad args');
      },
      'bad args',
    ],
    ['an object', () => Promise.reject({ code: 7 }), '{"code":7}'],
  ])('hands a rejection with %s to the caller as a string', async (_, answer, text) => {
    globalThis.__tabvista = {
      invoke: answer as () => Promise<unknown>,
      shell: answer as () => Promise<unknown>,
      listen: () => () => {},
    };
    await expect(invoke('invoke_open', { file: 'x' })).rejects.toBe(text);
    await expect(openFileDialog({ multiple: true, filters: [] })).rejects.toBe(text);
  });

  it('delivers events until unlistened', () => {
    const host = installFakeHost({});
    const payloads: unknown[] = [];
    const stop = listen('emit-open', (event) => payloads.push(event.payload));
    host.emit('emit-open', 't1');
    stop();
    host.emit('emit-open', 't2');
    expect(payloads).toEqual(['t1']);
    expect(host.listenerCount('emit-open')).toBe(0);
  });

  it('rejects with a clear string and listens to nothing without a shell', async () => {
    await expect(invoke('invoke_init')).rejects.toBe(NO_HOST_MESSAGE);
    await expect(appVersion()).rejects.toBe(NO_HOST_MESSAGE);
    const stop = listen('emit-open', () => {
      throw new Error('must not be called');
    });
    expect(stop).toBeTypeOf('function');
    expect(() => stop()).not.toThrow();
  });
});

// Checked by the build's type checker, never run: an error expected here that does not come fails
// the build.
async function commandMisuses() {
  // @ts-expect-error: no such command
  await invoke('invoke_selct', {});
  // @ts-expect-error: a required argument is missing
  await invoke('invoke_info');
  // @ts-expect-error: an argument of the wrong type
  await invoke('invoke_info', { table: 7 });
  // @ts-expect-error: an argument the command does not take
  await invoke('invoke_remove', { table: 't', force: true });
  // @ts-expect-error: a command without arguments takes none
  await invoke('invoke_init', { file: 'x' });
  // @ts-expect-error: the reply is the command's own
  const total: string = (await invoke('invoke_info', { table: 't' })).total;
  return total;
}
void commandMisuses;

describe('the command list', () => {
  it('sends a command without arguments with an empty object', async () => {
    const host = installFakeHost({ 'invoke:invoke_init': () => ['/tmp/a.csv'] });
    const paths: string[] = await invoke('invoke_init');
    expect(paths).toEqual(['/tmp/a.csv']);
    expect(host.calls).toEqual([{ name: 'invoke:invoke_init', args: {} }]);
  });
});

describe('background failures as the user reads them', () => {
  it.each([
    [
      'the backend reason, with its own text as detail',
      { kind: 'import', reason: 'ファイルを開けませんでした。', message: 'cannot open /x' },
      { message: 'ファイルを開けませんでした。', detail: 'cannot open /x' },
    ],
    [
      'a Japanese sentence of its kind when no reason came',
      { kind: 'export', message: 'disk I/O error' },
      { message: 'エクスポートに失敗しました。', detail: 'disk I/O error' },
    ],
  ] as const)('%s', (_name, payload, expected) => {
    expect(failureOf({ table: 't', file: '', ...payload })).toEqual(expected);
  });
});
