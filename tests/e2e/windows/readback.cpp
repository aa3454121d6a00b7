// Reads back what a running Win32 program shows, from a second process in the
// same session (under Wine: the same prefix and display): its top-level windows
// with caption, place, client area, visibility and activation, the parent and
// the elevation of its process, and every child control with class, place,
// size, client area, text, selection, check mark and focus; and the session's
// ANSI code page. Prints JSON (UTF-8) on stdout.
//
//   readback [--exe NAME]       windows of the processes whose image is NAME
//                               (Gryphonet.exe), or of every process
//   readback --close HWND       posts WM_CLOSE to a top-level window
//   readback --registry KEY     the string and number values of a registry key
//                               (HKLM\... or HKCU\..., 64-bit view) or null
//
// Texts are read with WM_GETTEXT, which the window system carries across
// processes; GetWindowText would give an edit control's stored caption, not
// what it holds.
#include <windows.h>
// After windows.h, which it needs.
#include <tlhelp32.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

namespace {

constexpr UINT kTimeoutMs = 2000;

std::string Utf8(const std::wstring& text) {
  if (text.empty()) return {};
  const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr,
                                    0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n,
                      nullptr, nullptr);
  return out;
}

std::string Quoted(const std::wstring& text) {
  std::string out = "\"";
  for (char c : Utf8(text)) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 0x20) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", u);
      out += escape;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::string Handle(HWND hwnd) {
  return hwnd ? std::to_string(reinterpret_cast<std::uintptr_t>(hwnd)) : "null";
}

const char* Bool(bool value) { return value ? "true" : "false"; }

std::wstring ClassOf(HWND hwnd) {
  wchar_t name[256] = {};
  GetClassNameW(hwnd, name, 256);
  return name;
}

// The text the window holds, asked of its own thread.
std::wstring TextOf(HWND hwnd) {
  DWORD_PTR length = 0;
  if (!SendMessageTimeoutW(hwnd, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, kTimeoutMs, &length))
    return {};
  std::wstring text(length + 1, L'\0');
  DWORD_PTR copied = 0;
  if (!SendMessageTimeoutW(hwnd, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()),
                           SMTO_ABORTIFHUNG, kTimeoutMs, &copied))
    return {};
  text.resize(copied);
  return text;
}

std::wstring ImageName(DWORD pid) {
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
  if (!process) return {};
  wchar_t path[MAX_PATH] = {};
  DWORD size = MAX_PATH;
  std::wstring name;
  if (QueryFullProcessImageNameW(process, 0, path, &size)) {
    name.assign(path, size);
    const auto slash = name.find_last_of(L"\\/");
    if (slash != std::wstring::npos) name.erase(0, slash + 1);
  }
  CloseHandle(process);
  return name;
}

// Whether the process runs with an elevated token (an administrator's full
// rights), or null where that cannot be read.
std::string Elevated(DWORD pid) {
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
  if (!process) return "null";
  std::string out = "null";
  HANDLE token = nullptr;
  if (OpenProcessToken(process, TOKEN_QUERY, &token)) {
    TOKEN_ELEVATION elevation{};
    DWORD size = 0;
    if (GetTokenInformation(token, TokenElevation, &elevation, sizeof elevation, &size))
      out = Bool(elevation.TokenIsElevated != 0);
    CloseHandle(token);
  }
  CloseHandle(process);
  return out;
}

// The process that started it, by its image name ("" where it has ended).
std::wstring ParentName(DWORD pid) {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return {};
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  DWORD parent = 0;
  for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry))
    if (entry.th32ProcessID == pid) parent = entry.th32ParentProcessID;
  CloseHandle(snapshot);
  return parent ? ImageName(parent) : std::wstring{};
}

std::string Box(const char* name, int x, int y, int width, int height) {
  return std::string("\"") + name + "\": {\"x\": " + std::to_string(x) +
         ", \"y\": " + std::to_string(y) + ", \"width\": " + std::to_string(width) +
         ", \"height\": " + std::to_string(height) + "}";
}

std::string Control(HWND hwnd, HWND focus) {
  RECT screen{};
  GetWindowRect(hwnd, &screen);
  // The place in the client area of the parent, where the layout puts it.
  POINT place{screen.left, screen.top};
  ScreenToClient(GetParent(hwnd), &place);
  // The client area on the screen: where the control draws its text, inside
  // its border and scroll bars.
  RECT client{};
  GetClientRect(hwnd, &client);
  POINT origin{0, 0};
  ClientToScreen(hwnd, &origin);
  const auto style = static_cast<unsigned long>(GetWindowLongPtrW(hwnd, GWL_STYLE));
  const std::wstring cls = ClassOf(hwnd);
  std::string out =
      "{\"hwnd\": " + Handle(hwnd) + ", \"parent\": " + Handle(GetParent(hwnd)) +
      ", \"id\": " + std::to_string(GetDlgCtrlID(hwnd)) + ", \"class\": " + Quoted(cls) +
      ", \"text\": " + Quoted(TextOf(hwnd)) + ", " +
      Box("place", place.x, place.y, screen.right - screen.left, screen.bottom - screen.top) +
      ", " +
      Box("screen", screen.left, screen.top, screen.right - screen.left,
          screen.bottom - screen.top) +
      ", " + Box("client", origin.x, origin.y, client.right, client.bottom) +
      ", \"style\": " + std::to_string(style) + ", \"visible\": " + Bool(IsWindowVisible(hwnd)) +
      ", \"enabled\": " + Bool(IsWindowEnabled(hwnd)) + ", \"focused\": " + Bool(hwnd == focus);
  if (_wcsicmp(cls.c_str(), L"Button") == 0) {
    DWORD_PTR check = 0;
    SendMessageTimeoutW(hwnd, BM_GETCHECK, 0, 0, SMTO_ABORTIFHUNG, kTimeoutMs, &check);
    out += std::string(", \"checked\": ") + Bool(check == BST_CHECKED);
  }
  if (_wcsicmp(cls.c_str(), L"Edit") == 0) {
    DWORD_PTR selection = 0;
    SendMessageTimeoutW(hwnd, EM_GETSEL, 0, 0, SMTO_ABORTIFHUNG, kTimeoutMs, &selection);
    out += ", \"selection\": [" + std::to_string(LOWORD(selection)) + ", " +
           std::to_string(HIWORD(selection)) + "]";
  }
  return out + "}";
}

struct Search {
  std::wstring exe;
  std::vector<HWND> windows;
};

BOOL CALLBACK CollectTop(HWND hwnd, LPARAM data) {
  auto& search = *reinterpret_cast<Search*>(data);
  DWORD pid = 0;
  GetWindowThreadProcessId(hwnd, &pid);
  if (pid == GetCurrentProcessId()) return TRUE;
  if (!search.exe.empty() && _wcsicmp(ImageName(pid).c_str(), search.exe.c_str()) != 0) return TRUE;
  search.windows.push_back(hwnd);
  return TRUE;
}

BOOL CALLBACK CollectChild(HWND hwnd, LPARAM data) {
  reinterpret_cast<std::vector<HWND>*>(data)->push_back(hwnd);
  return TRUE;
}

std::string Window(HWND hwnd) {
  DWORD pid = 0;
  const DWORD thread = GetWindowThreadProcessId(hwnd, &pid);
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  GetGUIThreadInfo(thread, &info);
  // The thread's focus counts for this window only while it is the thread's
  // active window; the control list says which control it is.
  const HWND focus = info.hwndActive == hwnd ? info.hwndFocus : nullptr;

  RECT frame{};
  GetWindowRect(hwnd, &frame);
  RECT client{};
  GetClientRect(hwnd, &client);
  POINT origin{0, 0};
  ClientToScreen(hwnd, &origin);

  std::vector<HWND> children;
  EnumChildWindows(hwnd, CollectChild, reinterpret_cast<LPARAM>(&children));

  std::string out =
      "{\"hwnd\": " + Handle(hwnd) + ", \"pid\": " + std::to_string(pid) +
      ", \"exe\": " + Quoted(ImageName(pid)) + ", \"parent\": " + Quoted(ParentName(pid)) +
      ", \"elevated\": " + Elevated(pid) + ", \"class\": " + Quoted(ClassOf(hwnd)) +
      ", \"caption\": " + Quoted(TextOf(hwnd)) + ", " +
      Box("frame", frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top) +
      ", " + Box("client", origin.x, origin.y, client.right, client.bottom) +
      ", \"visible\": " + Bool(IsWindowVisible(hwnd)) + ", \"iconic\": " + Bool(IsIconic(hwnd)) +
      ", \"foreground\": " + Bool(GetForegroundWindow() == hwnd) +
      ", \"active\": " + Bool(info.hwndActive == hwnd) + ", \"focus\": " + Handle(focus) +
      ", \"controls\": [";
  for (std::size_t i = 0; i < children.size(); ++i)
    out += (i ? ",\n    " : "\n    ") + Control(children[i], focus);
  return out + "]}";
}

// {"name": value, ...} of a key's string and DWORD values, or null.
std::string Registry(const std::wstring& path) {
  const auto slash = path.find(L'\\');
  const std::wstring root = path.substr(0, slash);
  HKEY base = root == L"HKLM" ? HKEY_LOCAL_MACHINE : root == L"HKCU" ? HKEY_CURRENT_USER : nullptr;
  HKEY key = nullptr;
  if (!base || slash == std::wstring::npos ||
      RegOpenKeyExW(base, path.c_str() + slash + 1, 0, KEY_READ | KEY_WOW64_64KEY, &key) !=
          ERROR_SUCCESS)
    return "null";
  std::string out = "{";
  for (DWORD i = 0;; ++i) {
    wchar_t name[256];
    DWORD nameLength = 256, type = 0, size = 0;
    if (RegEnumValueW(key, i, name, &nameLength, nullptr, &type, nullptr, &size) != ERROR_SUCCESS)
      break;
    std::vector<BYTE> data(size + sizeof(wchar_t));
    nameLength = 256;
    RegEnumValueW(key, i, name, &nameLength, nullptr, &type, data.data(), &size);
    out += (i ? ", " : "") + Quoted(std::wstring(name, nameLength)) + ": ";
    if (type == REG_SZ || type == REG_EXPAND_SZ) {
      std::wstring text(reinterpret_cast<const wchar_t*>(data.data()), size / sizeof(wchar_t));
      while (!text.empty() && text.back() == L'\0') text.pop_back();
      out += Quoted(text);
    } else if (type == REG_DWORD && size == sizeof(DWORD)) {
      DWORD value = 0;
      std::memcpy(&value, data.data(), sizeof value);
      out += std::to_string(value);
    } else {
      out += "null";
    }
  }
  RegCloseKey(key);
  return out + "}";
}

int Usage() {
  std::fputs("usage: readback [--exe NAME] | --close HWND | --registry KEY\n", stderr);
  return 2;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  // Places and sizes in device pixels, whatever the density.
  SetProcessDPIAware();
  Search search;
  for (int i = 1; i < argc; ++i) {
    const std::wstring arg = argv[i];
    if (arg == L"--exe" && i + 1 < argc) {
      search.exe = argv[++i];
    } else if (arg == L"--close" && i + 1 < argc) {
      const auto hwnd = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(_wtoi64(argv[++i])));
      if (!IsWindow(hwnd)) {
        std::fputs("no such window\n", stderr);
        return 1;
      }
      return PostMessageW(hwnd, WM_CLOSE, 0, 0) ? 0 : 1;
    } else if (arg == L"--registry" && i + 1 < argc) {
      const std::string out = Registry(argv[++i]) + "\n";
      std::fwrite(out.data(), 1, out.size(), stdout);
      return 0;
    } else {
      return Usage();
    }
  }
  EnumWindows(CollectTop, reinterpret_cast<LPARAM>(&search));
  // The session's ANSI code page, which its locale gives every program in it.
  std::string out = "{\"acp\": " + std::to_string(GetACP()) +
                    ", \"foreground\": " + Handle(GetForegroundWindow()) + ", \"windows\": [";
  for (std::size_t i = 0; i < search.windows.size(); ++i)
    out += (i ? ",\n  " : "\n  ") + Window(search.windows[i]);
  out += "]}\n";
  // Raw bytes: the console's code page has no say in a pipe.
  std::fwrite(out.data(), 1, out.size(), stdout);
  return 0;
}
