import { Badge, Button, Card, Col, Row } from 'react-bootstrap';
import { ModalDialog } from '../common/modal-dialog';
import { STORAGE_MODES, otherMode, type StorageMode } from '../lib/storage-mode';

export interface ModeSwitchDialogProps {
  show: boolean;
  current: StorageMode;
  onCancel: () => void;
  onSwitch: () => void;
}

const USES: { mode: StorageMode; points: string[] }[] = [
  {
    mode: 'memory',
    points: ['小〜中規模のCSVファイル', '頻繁なデータ操作・分析', 'リアルタイム性が重要'],
  },
  { mode: 'file', points: ['大容量のCSVファイル', 'メモリ使用量を抑制', '安定性を重視'] },
];

function ModeCard({ mode, role }: { mode: StorageMode; role: 'current' | 'next' }) {
  const texts = STORAGE_MODES[mode];
  const strength = (property: 'speed' | 'capacity') =>
    texts.strong === property ? 'text-success' : 'text-warning';
  return (
    <Card
      className={`tv-mode-card h-100 ${role === 'current' ? 'border-primary' : 'border-success'}`}
      data-testid={`mode-card-${role}`}
    >
      <Card.Header className="tv-card-heading">
        <span>
          <i className={`bi ${texts.icon} me-2`} aria-hidden="true" />
          {role === 'current' ? '現在のモード' : '切り替え先'}
        </span>
        <Badge bg="light" text="dark">
          <i
            className={`bi ${role === 'current' ? 'bi-check-circle' : 'bi-rocket-takeoff'} me-1`}
            aria-hidden="true"
          />
          {role === 'current' ? '使用中' : '新しく'}
        </Badge>
      </Card.Header>
      <Card.Body className="text-center">
        <i className={`bi ${texts.icon} tv-mode-icon`} aria-hidden="true" />
        <div className="tv-mode-name">{texts.name}</div>
        <dl className="tv-mode-properties">
          <dt>
            <i className={`bi bi-speedometer2 me-1 ${strength('speed')}`} aria-hidden="true" />
            処理速度
          </dt>
          <dd>{texts.speed}</dd>
          <dt>
            <i className={`bi bi-database me-1 ${strength('capacity')}`} aria-hidden="true" />
            扱えるデータ量
          </dt>
          <dd>{texts.capacity}</dd>
        </dl>
      </Card.Body>
    </Card>
  );
}

/** Explains the two storage modes and moves the database to the other one. */
export function ModeSwitchDialog({ show, current, onCancel, onSwitch }: ModeSwitchDialogProps) {
  const next = otherMode(current);
  return (
    <ModalDialog
      show={show}
      icon="bi-arrow-left-right"
      title="動作モード切り替え"
      onCancel={onCancel}
      staticBackdrop
      wide
      testId="mode-switch-dialog"
      actions={
        <Button variant="primary" onClick={onSwitch} data-testid="mode-switch-run">
          <i className="bi bi-arrow-left-right me-1" aria-hidden="true" />
          {STORAGE_MODES[next].name}に切り替え
        </Button>
      }
    >
      <Row className="g-3 align-items-stretch">
        <Col xs={5}>
          <ModeCard mode={current} role="current" />
        </Col>
        <Col xs={2} className="tv-mode-arrow">
          <i className="bi bi-arrow-right" aria-hidden="true" />
          <span>切り替え</span>
        </Col>
        <Col xs={5}>
          <ModeCard mode={next} role="next" />
        </Col>
      </Row>
      <Card className="mt-3">
        <Card.Header className="tv-card-heading">📋 推奨用途</Card.Header>
        <Card.Body>
          <Row>
            {USES.map(({ mode, points }) => (
              <Col key={mode} xs={6}>
                <Badge bg={mode === 'memory' ? 'primary' : 'success'}>
                  {STORAGE_MODES[mode].name}
                </Badge>
                <ul className="tv-mode-uses">
                  {points.map((point) => (
                    <li key={point}>{point}</li>
                  ))}
                </ul>
              </Col>
            ))}
          </Row>
        </Card.Body>
      </Card>
      <div className="alert alert-warning mt-3 mb-0 tv-mode-warning" role="alert">
        <i className="bi bi-exclamation-triangle me-2" aria-hidden="true" />
        <strong>重要:</strong> モード切り替えには時間がかかる場合があります。
        大容量データの場合は特に処理時間が長くなる可能性があります。
      </div>
    </ModalDialog>
  );
}
