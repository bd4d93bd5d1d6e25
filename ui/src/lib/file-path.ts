/** The last segment of a path, reading both "\" and "/" as separators (Windows paths included). */
export function baseName(path: string): string {
  const segments = path.replace(/\\/g, '/').split('/');
  return segments[segments.length - 1];
}
