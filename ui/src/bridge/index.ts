export { invoke, listen, errorText, NO_HOST_MESSAGE } from './host';
export type { HostEvent } from './host';
export * from './shell-services';
export * from './events';
export type * from './commands';
