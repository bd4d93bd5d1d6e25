import { Form } from 'react-bootstrap';

export interface ChoiceSelectProps<T extends string> {
  value: T;
  choices: readonly { value: T; label: string }[];
  onChange: (value: T) => void;
  size?: 'sm' | 'lg';
  testId?: string;
}

/** A drop-down of fixed choices, each shown by its label and handed back by its value. */
export function ChoiceSelect<T extends string>({
  value,
  choices,
  onChange,
  size,
  testId,
}: ChoiceSelectProps<T>) {
  return (
    <Form.Select
      size={size}
      value={value}
      onChange={(event) => onChange(event.target.value as T)}
      data-testid={testId}
    >
      {choices.map((choice) => (
        <option key={choice.value} value={choice.value}>
          {choice.label}
        </option>
      ))}
    </Form.Select>
  );
}
