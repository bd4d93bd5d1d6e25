import '@fontsource/nunito-sans/latin-400.css';
import '@fontsource/nunito-sans/latin-600.css';
import '@fontsource/nunito-sans/latin-700.css';
import 'bootstrap/dist/css/bootstrap.min.css';
import 'bootstrap-icons/font/bootstrap-icons.css';
import './styles/app.css';

import { createRoot } from 'react-dom/client';
import { applyTheme, systemTheme } from './common/theme';
import { screenFor } from './lib/route';
import { MainPage } from './main/main-page';

// Paint the first frame in the system's palette; the screens then follow later changes.
applyTheme(systemTheme());

const root = createRoot(document.getElementById('root')!);
// The console's code (its editor above all) is loaded only in the console window.
if (screenFor(window.location.pathname) === 'console') {
  void import('./console/console-page').then(({ ConsolePage }) => root.render(<ConsolePage />));
} else {
  root.render(<MainPage />);
}
