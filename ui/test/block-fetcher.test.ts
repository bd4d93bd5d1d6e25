import { describe, expect, it, vi } from 'vitest';
import type { SelectArgs, SelectReply } from '../src/bridge/commands';
import { BlockFetcher, type PageSource } from '../src/lib/block-fetcher';
import { PageModel } from '../src/lib/page-model';

/** Rows of blocks of 4: a page of `rows` rows, block b holding rows [4b, 4b + 4). */
const BLOCK = 4;

/** A select whose answers come when the test lets them: row n of the sheet reads "r<n>". */
function fakeSelect() {
  const asked: { args: SelectArgs; answer: () => void; fail: (error: string) => void }[] = [];
  const select = vi.fn(
    (args: SelectArgs) =>
      new Promise<SelectReply>((resolve, reject) => {
        const rows = Array.from({ length: args.limit }, (_, i) => args.offset + i);
        asked.push({
          args,
          answer: () =>
            resolve({
              total: 1000,
              data: rows.map((row) => args.columns.map(() => `r${row}`)),
              ids: rows.map((row) => row + 1),
              ordinals: rows.map((row) => row + 1),
              storedOrdinals: rows.map((row) => row + 1),
            }),
          fail: reject,
        });
      }),
  );
  return { select, asked };
}

function pageOf(rows: number, offset = 0): PageSource {
  return {
    model: new PageModel('T', ['col_1'], rows, { offset }, BLOCK),
    table: 'T',
    order: {},
    filters: [],
    offset,
  };
}

// Lets every settled promise run its callbacks.
const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

describe('BlockFetcher', () => {
  it('asks once for a block on its way, whoever needs it, and reads it with the page', async () => {
    const { select, asked } = fakeSelect();
    const fetched = vi.fn();
    const fetcher = new BlockFetcher({ select, onFetched: fetched });
    const source = pageOf(40, 100);
    fetcher.setSource(source);

    fetcher.show(8, 15);
    fetcher.show(9, 12);
    const action = vi.fn();
    const done = fetcher.withRows(10, 11, action);
    expect(select).toHaveBeenCalledTimes(1);
    expect(asked[0].args).toEqual({
      table: 'T',
      columns: ['col_1'],
      order: {},
      filters: [],
      offset: 108,
      limit: 8,
    });
    expect(action).not.toHaveBeenCalled();

    asked[0].answer();
    await expect(done).resolves.toBe(true);
    expect(action).toHaveBeenCalledWith(source.model);
    expect(source.model.cell(10, 'col_1')).toBe('r110');
    expect(fetched).toHaveBeenCalledTimes(1);
    // Held now: no second request.
    fetcher.show(8, 15);
    expect(select).toHaveBeenCalledTimes(1);
  });

  it('keeps the blocks an action waits for while far blocks are let go', async () => {
    const { select, asked } = fakeSelect();
    const fetcher = new BlockFetcher({ select, held: 2 });
    const source = pageOf(40);
    const page = source.model;
    const rows = (from: number, texts: string[]) => {
      const numbers = texts.map((_, i) => from + i + 1);
      page.putRows(from, {
        data: texts.map((text) => [text]),
        ids: numbers,
        ordinals: numbers,
        storedOrdinals: numbers,
      });
    };
    rows(0, ['a', 'b', 'c', 'd']);
    rows(4, ['e', 'f', 'g', 'h']);
    fetcher.setSource(source);

    // Rows of block 1, with an insertion's neighbour to read first: block 1 stays meanwhile.
    let neighbourRead = false;
    let seen: string | null = null;
    const done = fetcher.withRows(
      5,
      5,
      (model) => (seen = model.cell(5, 'col_1')),
      () => (neighbourRead ? [] : [30]),
    );
    // The user scrolls far down meanwhile: blocks 8 and 9 come in, and two blocks must go.
    fetcher.show(32, 39);
    asked.find((request) => request.args.offset === 32)!.answer();
    await settle();
    expect(page.heldBlocks().sort((a, b) => a - b)).toEqual([0, 1]);

    const neighbour = asked.find((request) => request.args.limit === 1)!;
    expect(neighbour.args).toMatchObject({ offset: 29, order: {}, filters: [] });
    neighbourRead = true;
    neighbour.answer();
    await expect(done).resolves.toBe(true);
    expect(seen).toBe('f');
  });

  it('lets an answer for a page no longer shown change nothing of the page shown', async () => {
    const { select, asked } = fakeSelect();
    const fetched = vi.fn();
    const failed = vi.fn();
    const fetcher = new BlockFetcher({ select, onFetched: fetched, onFailed: failed });
    const old = pageOf(40);
    fetcher.setSource(old);
    fetcher.show(0, 7);
    const action = vi.fn();
    const waiting = fetcher.withRows(20, 20, action);

    const shown = pageOf(40, 50);
    fetcher.setSource(shown);
    // The new page's blocks are asked for afresh, not taken for the old page's on their way.
    fetcher.show(0, 7);
    expect(asked).toHaveLength(3);
    expect(asked[2].args).toMatchObject({ offset: 50, limit: 8 });

    asked[0].answer();
    asked[1].fail('no such table');
    await expect(waiting).resolves.toBe(false);
    expect(action).not.toHaveBeenCalled();
    expect(fetched).not.toHaveBeenCalled();
    expect(failed).not.toHaveBeenCalled();
    expect(shown.model.heldBlocks()).toEqual([]);
  });

  it('tells a failure of the page shown once, and the action that waited does not run', async () => {
    const { select, asked } = fakeSelect();
    const failed = vi.fn();
    const fetcher = new BlockFetcher({ select, onFailed: failed });
    fetcher.setSource(pageOf(40));
    const action = vi.fn();
    const done = fetcher.withRows(0, 0, action);
    fetcher.show(20, 23);
    asked[0].fail('disk I/O error');
    asked[1].fail('disk I/O error');
    await expect(done).resolves.toBe(false);
    expect(action).not.toHaveBeenCalled();
    expect(failed).toHaveBeenCalledTimes(1);
    expect(failed).toHaveBeenCalledWith('disk I/O error');
  });

  it('reads cells not held without keeping them', async () => {
    const { select, asked } = fakeSelect();
    const fetcher = new BlockFetcher({ select });
    const source = pageOf(40);
    fetcher.setSource(source);
    const reading = fetcher.readCells(2, 13, ['col_1']);
    expect(asked[0].args).toMatchObject({ offset: 2, limit: 12, columns: ['col_1'] });
    asked[0].answer();
    const cell = await reading;
    expect(cell?.(13, 'col_1')).toBe('r13');
    expect(source.model.heldBlocks()).toEqual([]);
  });
});
