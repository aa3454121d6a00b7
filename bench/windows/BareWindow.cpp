// The yardsticks for the start-up benchmark under Wine: a Win32 program that
// shows one window of the crossword window's outer size with one static text
// in the window font, and does nothing else (bare_window); built with
// GRYPHONET_CELLS, the same with 107 native single-line edit controls of the
// cells' size, font and styles on the grid (cells_window), the part of the
// crossword's start that native controls cost whatever the layer does.
#include <windows.h>

namespace {

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_DESTROY) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show) {
  // Declared DPI-aware as the programs are, so both draw at the same scale.
  SetProcessDPIAware();
  WNDCLASSW windowClass{};
  windowClass.lpfnWndProc = WindowProc;
  windowClass.hInstance = instance;
  windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  windowClass.lpszClassName = L"BareWindow";
  RegisterClassW(&windowClass);
  HWND window = CreateWindowExW(0, L"BareWindow", L"Bare window", WS_OVERLAPPEDWINDOW, 136, 130,
                                485, 559, nullptr, nullptr, instance, nullptr);
  HWND text = CreateWindowExW(0, L"STATIC", L"Кроссворд", WS_CHILD | WS_VISIBLE, 128, 480, 200, 16,
                              window, nullptr, instance, nullptr);
  HFONT font = CreateFontW(-11, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, RUSSIAN_CHARSET,
                           OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                           DEFAULT_PITCH | FF_DONTCARE, L"MS Sans Serif");
  SendMessageW(text, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
#ifdef GRYPHONET_CELLS
  for (int i = 0; i < 107; ++i) {
    HWND cell = CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", L"",
                                WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_UPPERCASE | ES_AUTOHSCROLL,
                                208 + 16 * (i % 14), 24 + 16 * (i / 14), 17, 16, window, nullptr,
                                instance, nullptr);
    SendMessageW(cell, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  }
#endif
  ShowWindow(window, show);
  UpdateWindow(window);
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  DeleteObject(font);
  return static_cast<int>(message.wParam);
}
