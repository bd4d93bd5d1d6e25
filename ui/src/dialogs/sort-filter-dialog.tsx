import { useState } from 'react';
import { Badge, Button, Card, Form, InputGroup } from 'react-bootstrap';
import { ChoiceSelect } from '../common/choice-select';
import { ModalDialog } from '../common/modal-dialog';
import type { ColumnEntry, ColumnFilter } from '../lib/column-list';
import {
  COMPARE_TYPES,
  FILTER_OPERATORS,
  SORT_ORDERS,
  SORT_TYPES,
  conditionProblem,
  draftFor,
  draftIsValid,
  newCondition,
  type SortChoice,
  type SortFilterDraft,
} from '../lib/sort-filter';

export interface SortFilterDialogProps {
  /** The column whose sort and conditions are edited; null while the dialog is closed. */
  entry: ColumnEntry | null;
  onCancel: () => void;
  onApply: (origin: string, draft: SortFilterDraft) => void;
}

/** Sort and filter conditions of one column; nothing changes before "適用". */
export function SortFilterDialog({ entry, onCancel, onApply }: SortFilterDialogProps) {
  // The dialog keeps showing the last column while it fades out.
  const [shown, setShown] = useState<ColumnEntry | null>(entry);
  const [draft, setDraft] = useState<SortFilterDraft | null>(entry && draftFor(entry));
  if (entry && entry !== shown) {
    setShown(entry);
    setDraft(draftFor(entry));
  }
  const current = draft ?? { order: 'none', sortType: 'string', conditions: [] };
  const valid = draftIsValid(current);

  const change = (next: Partial<SortFilterDraft>) => setDraft({ ...current, ...next });
  const changeCondition = (at: number, next: Partial<ColumnFilter>) =>
    change({
      conditions: current.conditions.map((condition, index) =>
        index === at ? { ...condition, ...next } : condition,
      ),
    });
  const addCondition = () => change({ conditions: [...current.conditions, newCondition()] });
  const apply = () => {
    if (shown && valid) onApply(shown.origin, current);
  };

  return (
    <ModalDialog
      show={entry !== null}
      icon="bi-funnel"
      title={`${shown?.name ?? ''} - 並べ替え・フィルタ`}
      onCancel={onCancel}
      staticBackdrop
      wide
      testId="sort-filter-dialog"
      actions={
        <Button variant="primary" onClick={apply} disabled={!valid} data-testid="sort-filter-apply">
          適用
        </Button>
      }
    >
      <div className="tv-sort-filter">
        <SortCard
          order={current.order}
          sortType={current.sortType}
          onOrder={(order) => change({ order })}
          onSortType={(sortType) => change({ sortType })}
        />
        <Card className="tv-filter-card">
          <Card.Header className="tv-card-heading">
            <span>フィルタ条件</span>
            {current.conditions.length > 0 && (
              <Badge bg="primary" data-testid="filter-count">
                {current.conditions.length}件の条件
              </Badge>
            )}
          </Card.Header>
          <Card.Body>
            {current.conditions.length === 0 ? (
              <div className="tv-filter-empty">
                <i className="bi bi-funnel" aria-hidden="true" />
                <p>フィルタ条件が設定されていません</p>
                <Button
                  variant="outline-primary"
                  onClick={addCondition}
                  data-testid="filter-add-first"
                >
                  <i className="bi bi-plus-lg me-1" aria-hidden="true" />
                  最初の条件を追加
                </Button>
              </div>
            ) : (
              <>
                {current.conditions.map((condition, index) => (
                  <ConditionBox
                    key={index}
                    number={index + 1}
                    condition={condition}
                    onChange={(next) => changeCondition(index, next)}
                    onDelete={() =>
                      change({ conditions: current.conditions.filter((_, at) => at !== index) })
                    }
                  />
                ))}
                <Button
                  variant="outline-primary"
                  className="w-100"
                  onClick={addCondition}
                  data-testid="filter-add"
                >
                  <i className="bi bi-plus-lg me-1" aria-hidden="true" />
                  条件を追加
                </Button>
              </>
            )}
          </Card.Body>
        </Card>
      </div>
    </ModalDialog>
  );
}

interface SortCardProps {
  order: SortChoice;
  sortType: SortFilterDraft['sortType'];
  onOrder: (order: SortChoice) => void;
  onSortType: (sortType: SortFilterDraft['sortType']) => void;
}

const ORDER_ICONS: Record<SortChoice, string> = {
  none: 'bi-sort-down text-secondary',
  asc: 'bi-arrow-up text-success',
  desc: 'bi-arrow-down text-danger',
};

function SortCard({ order, sortType, onOrder, onSortType }: SortCardProps) {
  return (
    <Card className="tv-sort-card">
      <Card.Header className="tv-card-heading">
        <span>並べ替え</span>
        {order === 'asc' && <Badge bg="success">昇順</Badge>}
        {order === 'desc' && <Badge bg="danger">降順</Badge>}
      </Card.Header>
      <Card.Body>
        <Form.Group controlId="sort-order" className="mb-3">
          <Form.Label>
            <i className={`bi ${ORDER_ICONS[order]} me-1`} aria-hidden="true" />
            順序
          </Form.Label>
          <ChoiceSelect
            value={order}
            choices={SORT_ORDERS}
            onChange={onOrder}
            testId="sort-order"
          />
        </Form.Group>
        {order !== 'none' && (
          <Form.Group controlId="sort-type">
            <Form.Label>比較方法</Form.Label>
            <ChoiceSelect
              value={sortType}
              choices={SORT_TYPES}
              onChange={onSortType}
              testId="sort-type"
            />
            <Form.Text>データの種類に応じて選択してください</Form.Text>
          </Form.Group>
        )}
      </Card.Body>
    </Card>
  );
}

interface ConditionBoxProps {
  number: number;
  condition: ColumnFilter;
  onChange: (next: Partial<ColumnFilter>) => void;
  onDelete: () => void;
}

function ConditionBox({ number, condition, onChange, onDelete }: ConditionBoxProps) {
  const operator = FILTER_OPERATORS.find((item) => item.value === condition.operator);
  const ordered = condition.operator === '>' || condition.operator === '<';
  const problem = conditionProblem(condition);
  return (
    <div className="tv-condition" data-testid="filter-condition">
      <div className="tv-condition-heading">
        <span>条件 {number}</span>
        <Button
          variant="outline-danger"
          size="sm"
          onClick={onDelete}
          aria-label="条件を削除"
          data-testid="filter-delete"
        >
          <i className="bi bi-trash" aria-hidden="true" />
        </Button>
      </div>
      <div className="tv-condition-fields">
        <Form.Group controlId={`filter-operator-${number}`} className="tv-condition-operator">
          <Form.Label>演算子</Form.Label>
          <ChoiceSelect
            value={condition.operator}
            choices={FILTER_OPERATORS}
            onChange={(value) => onChange({ operator: value })}
            testId="filter-operator"
          />
        </Form.Group>
        <Form.Group controlId={`filter-value-${number}`} className="tv-condition-value">
          <Form.Label>値</Form.Label>
          <InputGroup hasValidation>
            <InputGroup.Text className="tv-operator-icon">
              {operator && <OperatorIcon icon={operator.icon} />}
            </InputGroup.Text>
            <Form.Control
              type="text"
              autoComplete="off"
              placeholder="検索値を入力"
              value={condition.value}
              isInvalid={problem !== null}
              onChange={(event) => onChange({ value: event.target.value })}
              data-testid="filter-value"
            />
            <Form.Control.Feedback type="invalid">{problem}</Form.Control.Feedback>
          </InputGroup>
        </Form.Group>
        {ordered && (
          <Form.Group controlId={`filter-compare-${number}`} className="tv-condition-compare">
            <Form.Label>比較方法</Form.Label>
            <ChoiceSelect
              value={condition.compareType ?? 'real'}
              choices={COMPARE_TYPES}
              onChange={(value) => onChange({ compareType: value })}
              testId="filter-compare"
            />
          </Form.Group>
        )}
      </div>
    </div>
  );
}

function OperatorIcon({ icon }: { icon: (typeof FILTER_OPERATORS)[number]['icon'] }) {
  if ('sign' in icon) return <span aria-hidden="true">{icon.sign}</span>;
  return <i className={`bi ${icon.className}`} aria-hidden="true" />;
}
