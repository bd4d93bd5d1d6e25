import { closeCompletion, completionStatus } from '@codemirror/autocomplete';
import { sql, SQLite } from '@codemirror/lang-sql';
import { oneDark } from '@codemirror/theme-one-dark';
import { Compartment, EditorState, Prec, type Text } from '@codemirror/state';
import { EditorView, keymap } from '@codemirror/view';
import { basicSetup } from 'codemirror';
import { forwardRef, useEffect, useImperativeHandle, useRef } from 'react';
import type { Theme } from '../common/theme';
import type { CompletionSchema } from '../lib/console-sheets';

export interface SqlEditorProps {
  value: string;
  onChange: (text: string) => void;
  /** Command+Enter inside the editor (Control+Enter is the window's own key). */
  onRun: () => void;
  scheme: Theme;
  /** The table and column names it completes. */
  schema: CompletionSchema;
  /** The editor's tab is the one shown. */
  shown: boolean;
}

/** What the page may do to the editor from outside. */
export interface SqlEditorHandle {
  /** Writes text over the selection (at the cursor when nothing is selected), then focuses. */
  insert: (text: string) => void;
  /**
   * The text is being run: its list of completions closes, and one that opens later for the same
   * text closes too, until the user types or clicks in the editor. Once the statement runs the list is not wanted: left open it would lie over the text
   * the user comes back to, and a click there would pick one of its words.
   */
  runs: () => void;
}

function language(schema: CompletionSchema) {
  return sql({ dialect: SQLite, schema });
}

const baseLook = EditorView.theme({
  '&': { height: '100%', fontSize: '14px' },
  '.cm-scroller': { fontFamily: "'DejaVu Sans Mono', 'Noto Sans Mono CJK JP', monospace" },
});

const lightLook = EditorView.theme({ '&': { backgroundColor: '#ffffff' } }, { dark: false });

/** The console's SQL editor: highlighting, line numbers, folding and wrapped long lines. */
export const SqlEditor = forwardRef<SqlEditorHandle, SqlEditorProps>(function SqlEditor(
  { value, onChange, onRun, scheme, schema, shown },
  handle,
) {
  const host = useRef<HTMLDivElement>(null);
  const view = useRef<EditorView | null>(null);
  const theme = useRef(new Compartment());
  const names = useRef(new Compartment());
  const latest = useRef({ onChange, onRun });
  latest.current = { onChange, onRun };
  /** The text as it was when a statement last started to run, until the user is back at it. */
  const ran = useRef<Text | null>(null);

  useEffect(() => {
    if (!host.current) return;
    const editor = new EditorView({
      parent: host.current,
      state: EditorState.create({
        doc: value,
        extensions: [
          basicSetup,
          names.current.of(language(schema)),
          EditorView.lineWrapping,
          baseLook,
          theme.current.of(scheme === 'dark' ? oneDark : lightLook),
          Prec.highest(
            keymap.of([
              {
                key: 'Meta-Enter',
                run: () => {
                  latest.current.onRun();
                  return true;
                },
              },
            ]),
          ),
          EditorView.updateListener.of((update) => {
            if (update.docChanged) latest.current.onChange(update.state.doc.toString());
            // Completions are asked a moment after the last key, so a list for text typed just
            // before the run opens after it started: it is closed too.
            if (update.state.doc === ran.current && completionStatus(update.state) !== null) {
              queueMicrotask(() => closeCompletion(update.view));
            }
          }),
          // A key or a click in the editor after the run is the user back at the text: a list
          // asked for then (Control+Space on the same text) is theirs. The run's own key is not.
          EditorView.domEventHandlers({
            keydown: (event) => {
              if (event.key !== 'Enter' || !(event.ctrlKey || event.metaKey)) ran.current = null;
              return false;
            },
            mousedown: () => {
              ran.current = null;
              return false;
            },
          }),
          EditorView.contentAttributes.of({ 'data-testid': 'sql-editor-content' }),
        ],
      }),
    });
    view.current = editor;
    editor.focus();
    return () => {
      editor.destroy();
      view.current = null;
    };
    // The editor is made once; its text, theme and names follow through the effects below.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  useEffect(() => {
    view.current?.dispatch({
      effects: theme.current.reconfigure(scheme === 'dark' ? oneDark : lightLook),
    });
  }, [scheme]);

  useEffect(() => {
    view.current?.dispatch({ effects: names.current.reconfigure(language(schema)) });
  }, [schema]);

  // A click on WebKit's buttons takes no focus, so "実行" leaves the editor focused and its list
  // of completions open: hidden with the editor's tab, it would come back over the text with it.
  useEffect(() => {
    if (!shown && view.current) closeCompletion(view.current);
  }, [shown]);

  useImperativeHandle(
    handle,
    () => ({
      insert: (text: string) => {
        const editor = view.current;
        if (!editor) return;
        editor.dispatch(editor.state.replaceSelection(text), { scrollIntoView: true });
        editor.focus();
      },
      runs: () => {
        const editor = view.current;
        if (!editor) return;
        ran.current = editor.state.doc;
        closeCompletion(editor);
      },
    }),
    [],
  );

  // Text set from outside (nothing but the editor changes it today) replaces the document.
  useEffect(() => {
    const editor = view.current;
    if (editor && editor.state.doc.toString() !== value) {
      editor.dispatch({ changes: { from: 0, to: editor.state.doc.length, insert: value } });
    }
  }, [value]);

  return <div className="tv-sql-editor" ref={host} data-testid="sql-editor" />;
});
