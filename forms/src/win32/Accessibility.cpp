// Names for screen readers. A control that has a name answers the
// accessibility request for its window (WM_GETOBJECT) with the system's own
// accessible object for it, but naming itself: MSAA clients and UI Automation's
// MSAA bridge ask that object, and Wine serves it as Windows does.
#include "Native.h"
// After Native.h, which brings windows.h.
#include <objbase.h>
#include <oleacc.h>

#include <utility>

namespace forms {
namespace win32 {
namespace {

// The system's accessible object of a window with another name.
class NamedAccessible final : public IAccessible {
 public:
  // Takes over the caller's reference to `inner` without an AddRef of its own; the destructor
  // gives it back.
  NamedAccessible(IAccessible* inner, std::wstring name) : inner_(inner), name_(std::move(name)) {}

  // IUnknown
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
    if (!object) return E_POINTER;
    // Anything else is refused, not passed to the inner object: an interface pointer from there
    // would lead the client back to an object without our name. One pointer serves all three,
    // since IAccessible derives from IDispatch and that from IUnknown.
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDispatch) ||
        IsEqualIID(riid, __uuidof(IAccessible))) {
      *object = static_cast<IAccessible*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  // A plain counter, not an interlocked one, so references may be taken and dropped only on the
  // thread that made the object.
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override {
    // Copied first, because the member is gone after `delete this`.
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }

  // IDispatch
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
    return inner_->GetTypeInfoCount(count);
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID lcid, ITypeInfo** info) override {
    return inner_->GetTypeInfo(index, lcid, info);
  }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID lcid,
                                          DISPID* ids) override {
    return inner_->GetIDsOfNames(riid, names, count, lcid, ids);
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID riid, LCID lcid, WORD flags,
                                   DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception,
                                   UINT* argument) override {
    return inner_->Invoke(id, riid, lcid, flags, params, result, exception, argument);
  }

  // IAccessible: the name of the window itself is ours.
  HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override {
    if (!name) return E_POINTER;
    // `lVal` means something only when `vt` is VT_I4, hence the order of the tests. CHILDID_SELF
    // is 0: a request for child 0 gets our name, one for child 3 goes to the system's object.
    if (child.vt != VT_I4 || child.lVal != CHILDID_SELF) return inner_->get_accName(child, name);
    *name = SysAllocString(name_.c_str());
    // The client owns the string and frees it. `c_str()` is never null, so a null here can only
    // mean that memory ran out.
    return *name ? S_OK : E_OUTOFMEMORY;
  }
  // From here on the calls go through unchanged, with child ids, out pointers and results as the
  // inner object understands them.
  HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override {
    return inner_->get_accParent(parent);
  }
  HRESULT STDMETHODCALLTYPE get_accChildCount(LONG* count) override {
    return inner_->get_accChildCount(count);
  }
  HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** dispatch) override {
    return inner_->get_accChild(child, dispatch);
  }
  HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* value) override {
    return inner_->get_accValue(child, value);
  }
  HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* description) override {
    return inner_->get_accDescription(child, description);
  }
  HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override {
    return inner_->get_accRole(child, role);
  }
  HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override {
    return inner_->get_accState(child, state);
  }
  HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT child, BSTR* help) override {
    return inner_->get_accHelp(child, help);
  }
  HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT child, LONG* topic) override {
    return inner_->get_accHelpTopic(file, child, topic);
  }
  HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT child, BSTR* shortcut) override {
    return inner_->get_accKeyboardShortcut(child, shortcut);
  }
  HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* child) override {
    return inner_->get_accFocus(child);
  }
  HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* children) override {
    return inner_->get_accSelection(children);
  }
  HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* action) override {
    return inner_->get_accDefaultAction(child, action);
  }
  HRESULT STDMETHODCALLTYPE accSelect(LONG flags, VARIANT child) override {
    return inner_->accSelect(flags, child);
  }
  HRESULT STDMETHODCALLTYPE accLocation(LONG* left, LONG* top, LONG* width, LONG* height,
                                        VARIANT child) override {
    return inner_->accLocation(left, top, width, height, child);
  }
  HRESULT STDMETHODCALLTYPE accNavigate(LONG direction, VARIANT start, VARIANT* end) override {
    return inner_->accNavigate(direction, start, end);
  }
  HRESULT STDMETHODCALLTYPE accHitTest(LONG left, LONG top, VARIANT* child) override {
    return inner_->accHitTest(left, top, child);
  }
  HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override {
    return inner_->accDoDefaultAction(child);
  }
  // This does not touch `name_`: the window itself keeps answering with the name given at
  // construction.
  HRESULT STDMETHODCALLTYPE put_accName(VARIANT child, BSTR name) override {
    return inner_->put_accName(child, name);
  }
  HRESULT STDMETHODCALLTYPE put_accValue(VARIANT child, BSTR value) override {
    return inner_->put_accValue(child, value);
  }

 private:
  // Private, so the object can live only on the heap and end only through Release.
  ~NamedAccessible() { inner_->Release(); }

  // Owned, and not null: AnswerAccessibility wraps an object only after its creation succeeded.
  IAccessible* inner_;
  std::wstring name_;
  // Starts with the creator's reference, which AnswerAccessibility drops.
  ULONG references_ = 1;
};

}  // namespace

// Such an apartment gets calls from other threads as messages, so its thread has to pump them, as
// TApplication::Run does.
void InitializeAccessibility() {
  // The accessible objects are COM objects of this thread.
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
}

namespace {
// A single slot: when one handler changes labels A and then B, only B is announced at its end.
HWND pendingAnnouncement = nullptr;
}  // namespace

// A screen reader hears of a label's text as a change of its name and, where
// UI Automation serves it, as the change of a live region.
void Announce(HWND label) {
  // The handler may still change the text or the focus, so the events wait for the end of the
  // outermost HandlerScope.
  if (HandlerScope::Running()) {
    pendingAnnouncement = label;
    return;
  }
  // OBJID_CLIENT is also the object AnswerAccessibility names, so a client that follows the event
  // up reaches it.
  NotifyWinEvent(EVENT_OBJECT_NAMECHANGE, label, OBJID_CLIENT, CHILDID_SELF);
  NotifyWinEvent(EVENT_OBJECT_LIVEREGIONCHANGED, label, OBJID_CLIENT, CHILDID_SELF);
}

// Called by the outermost HandlerScope as it ends, after the focus has settled.
void AnnouncePending() {
  // The slot is emptied before the call, so nothing is announced twice. The handler may have
  // destroyed the label since, hence IsWindow.
  if (HWND label = std::exchange(pendingAnnouncement, nullptr); label && IsWindow(label))
    Announce(label);
}

// True means `*result` is the reply to WM_GETOBJECT; on false the window procedures go on to their
// default handling, which offers the system's object under its own name.
bool AnswerAccessibility(const NativeHandle& native, WPARAM wParam, LPARAM lParam,
                         LRESULT* result) {
  // OBJID_CLIENT is -4. In a 64-bit process `lParam` may hold 0xFFFFFFFC without sign extension,
  // which equals -4 only once cut to a LONG.
  if (native.accessibleName.empty() || static_cast<LONG>(lParam) != OBJID_CLIENT) return false;
  void* inner = nullptr;
  if (FAILED(CreateStdAccessibleObject(native.hwnd, OBJID_CLIENT, __uuidof(IAccessible), &inner)))
    return false;
  // Each request gets a new object with a copy of the name, so a later SetAccessibleName shows in
  // later requests only.
  auto* named = new NamedAccessible(static_cast<IAccessible*>(inner), Wide(native.accessibleName));
  *result = LresultFromObject(__uuidof(IAccessible), wParam, static_cast<IAccessible*>(named));
  // LresultFromObject holds what references it needs for the client. Dropping ours leaves the
  // object's life to them, or ends it here, and the inner one with it, if the call failed.
  named->Release();
  return true;
}

}  // namespace win32

// Kept in the record, not the window, so it may be set before the window is made. An empty name
// turns the answer off again.
void TControl::SetAccessibleName(const AnsiString& name) { native_->accessibleName = name; }

AnsiString TControl::AccessibleName() const { return native_->accessibleName; }

}  // namespace forms
