import type { Run } from './row-sequence';

/**
 * One change to the rows shown, with what it takes to undo it. A removal's `runs` are filled in
 * when it is done: the rows it took out, for putting them back.
 */
export type Operation<Row> =
  | { kind: 'replace'; index: number; before: Row; after: Row }
  | { kind: 'insert'; index: number; rows: readonly Row[] }
  | { kind: 'remove'; index: number; count: number; runs?: Run<Row>[] };

/** The statements of one user action and how to take the action back on screen. */
export interface ChangeGroup<Row> {
  readonly statements: readonly string[];
  readonly operations: readonly Operation<Row>[];
}

/** Where a journal's operations are done and undone: the rows as shown. */
export interface OperationTarget<Row> {
  perform(operation: Operation<Row>): void;
  revert(operation: Operation<Row>): void;
}

/**
 * The edits made to a page since it was loaded, one group per user action: the statements that
 * will make the table match, oldest first, and the undo and redo steps. A new action clears what
 * could be redone.
 */
export class EditJournal<Row> {
  private readonly undoSteps: ChangeGroup<Row>[] = [];
  private readonly redoSteps: ChangeGroup<Row>[] = [];

  constructor(private readonly target: OperationTarget<Row>) {}

  get canUndo(): boolean {
    return this.undoSteps.length > 0;
  }

  get canRedo(): boolean {
    return this.redoSteps.length > 0;
  }

  /** True while something is waiting to be applied. */
  get hasEdits(): boolean {
    return this.undoSteps.length > 0;
  }

  /** Every statement to send, oldest action first. */
  statements(): string[] {
    return this.undoSteps.flatMap((group) => group.statements);
  }

  /** Does an action's operations and keeps it as the newest undo step. */
  record(group: ChangeGroup<Row>): void {
    for (const operation of group.operations) this.target.perform(operation);
    this.undoSteps.push(group);
    this.redoSteps.length = 0;
  }

  /** Takes the last action back. Returns false when there is none. */
  undo(): boolean {
    const group = this.undoSteps.pop();
    if (!group) return false;
    for (const operation of [...group.operations].reverse()) this.target.revert(operation);
    this.redoSteps.push(group);
    return true;
  }

  /** Does the last undone action again. Returns false when there is none. */
  redo(): boolean {
    const group = this.redoSteps.pop();
    if (!group) return false;
    for (const operation of group.operations) this.target.perform(operation);
    this.undoSteps.push(group);
    return true;
  }

  /** Drops the history once the table holds the edits; the rows stay as shown. */
  forget(): void {
    this.undoSteps.length = 0;
    this.redoSteps.length = 0;
  }
}
