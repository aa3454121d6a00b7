// The page side of the component layer: forms as window-like panels and
// controls as the page's own elements. The C++ side names each element by a
// number and hears of the player's input through _gf_event().
//
// The page: <main id="desktop"> holds a <section class="form" role="dialog"
// data-name="Form1"> per form, with a title bar (.titlebar: .icon, .caption,
// .close) and the client area (.client), which holds the controls: <input
// class="edit">, <textarea class="memo">, <button class="button">, <span
// class="label">, <img class="image">, each with data-name set to the
// control's name. The active panel has the class "active".
var GF = {
  elements: [null],
  // How the next focus arrives: 'mouse' from a click, 'keyboard' from Tab,
  // 'program' from SetFocus and anything else the page does.
  reason: 'program',
  inserting: false,
  top: 10,
  active: 0,
  pictures: {},
  reading: null,
  canvas: null,
  owners: null,
  // A focus move made while the program's handlers run (Forms.cpp) takes the
  // focus for the program at once: Focused(), the form's remembered control.
  // The page's own focus(), whose cost grows with the number of controls in
  // the page, waits for settle() when the outermost handler returns, so a
  // check that moves the focus a hundred times pays it once.
  pending: null,
  // Whether the pending control's text is selected when it takes the focus:
  // not when the program wrote it after the move, as the write puts the
  // caret after the text.
  pendingSelect: false,
  // Whether the program's handlers run for a letter typed into a cell, and
  // whether it came from GF.typeLetters; the number of the last focus move
  // left for after a frame (GF.handled()).
  typing: false,
  lettering: false,
  turn: 0,
  // The texts the program wrote into edits while its handlers ran, for the
  // page when they return (a Map of element to text).
  values: null,
  // Whether the panels are fitted to a window smaller than the desktop they
  // were designed for (fit()), and the window width they were fitted to.
  fitted: false,
  fittedWidth: 0,

  // Events the C++ side handles; the numbers match Bridge.h.
  CHANGE: 1, CLICK: 2, CLOSE: 3, TAB: 4, BACKTAB: 5, ACTIVATE: 6,

  // The keys the page handles itself, by what they are whatever name an engine
  // gives them: an engine that cannot name a key (WebKitGTK reports Shift+Tab
  // as key "Unidentified", code "Tab", keyCode 9) still says where it is on the
  // keyboard and its number. A key an engine does name is taken by its name, so
  // a keyboard that puts another key at Tab's place keeps it.
  keyCodes: {Tab: 9},
  isKey: function (e, name) {
    if (e.key && e.key !== 'Unidentified') return e.key === name;
    return e.code === name || e.keyCode === GF.keyCodes[name];
  },

  // The look of a classic desktop: raised frames and buttons, sunken cells.
  style: [
    '#desktop{position:relative;min-width:100%;min-height:100vh;margin:0}',
    '.form{position:absolute;box-sizing:content-box;padding:2px;border:2px solid;',
    'border-color:#d4d0c8 #404040 #404040 #d4d0c8;box-shadow:inset 1px 1px #fff,inset -1px -1px #808080;',
    'background:#d4d0c8;outline:none}',
    '.form[hidden]{display:none}',
    // A finger or pen on the title bar moves the panel instead of the page.
    '.titlebar{display:flex;align-items:center;height:18px;margin-bottom:1px;padding:0 2px;touch-action:none;',
    'background:linear-gradient(to right,#808080,#c0c0c0);color:#d4d0c8;',
    'font:bold 11px "Liberation Sans",sans-serif;user-select:none}',
    '.form.active .titlebar{background:linear-gradient(to right,#0a246a,#a6caf0);color:#fff}',
    '.titlebar .icon{width:16px;height:16px;margin-right:3px;flex:none}',
    '.titlebar .caption{flex:1;white-space:nowrap;overflow:hidden;text-overflow:ellipsis}',
    '.titlebar .close{flex:none;width:16px;height:14px;padding:0;margin:0;border:1px solid;',
    'border-color:#fff #404040 #404040 #fff;box-shadow:inset -1px -1px #808080;background:#d4d0c8;',
    'color:#000;font:bold 12px/10px "Liberation Sans",sans-serif;border-radius:0}',
    '.titlebar .close::before{content:"\\00d7"}',
    '.titlebar .close:active{border-color:#404040 #fff #fff #404040;box-shadow:inset 1px 1px #808080}',
    '.client{position:relative;overflow:hidden}',
    '.client>*{position:absolute;margin:0;box-sizing:border-box}',
    '.label,.image{z-index:0}',
    // A control scrolled into sight comes with a square of the grid around it.
    '.focusable{z-index:1;scroll-margin:16px}',
    '.label{white-space:pre;background-color:inherit;line-height:normal;overflow:visible}',
    '.image{display:block;user-select:none}',
    '.edit,.memo{border:1px solid;border-color:#808080 #fff #fff #808080;',
    'box-shadow:inset 1px 1px #404040,inset -1px -1px #d4d0c8;background:#fff;',
    'font:inherit;color:inherit;outline:none;border-radius:0}',
    '.edit{padding:0 1px 0 2px}',
    '.memo{padding:2px;resize:none;overflow:hidden;white-space:pre-wrap}',
    '.button{padding:0;font:inherit;color:inherit;background:#d4d0c8;border:1px solid;',
    'border-color:#fff #404040 #404040 #fff;box-shadow:inset -1px -1px #808080;border-radius:0;outline:none}',
    '.button:focus{border-color:#000;box-shadow:inset 1px 1px #fff,inset -1px -1px #404040,inset -2px -2px #808080;',
    'outline:1px dotted #000;outline-offset:-5px}',
    '.button:active{border-color:#000;box-shadow:inset 1px 1px #808080,inset -1px -1px #808080;padding:1px 0 0 1px}'
  ].join(''),

  // A sheet made by the script rather than a <style> element, which a page
  // that allows only its own style files would refuse.
  installStyle: function () {
    if (document.adoptedStyleSheets && typeof CSSStyleSheet === 'function') {
      var sheet = new CSSStyleSheet();
      sheet.replaceSync(GF.style);
      document.adoptedStyleSheets = document.adoptedStyleSheets.concat([sheet]);
      return;
    }
    var style = document.createElement('style');
    style.textContent = GF.style;
    document.head.appendChild(style);
  },

  desktop: function () {
    var d = document.getElementById('desktop');
    if (!d) {
      d = document.createElement('div');
      d.id = 'desktop';
      document.body.appendChild(d);
    }
    return d;
  },

  send: function (id, kind) { _gf_event(id, kind); },

  add: function (el) {
    GF.elements.push(el);
    el.gfId = GF.elements.length - 1;
    return el.gfId;
  },

  createForm: function () {
    var form = document.createElement('section');
    form.className = 'form';
    form.hidden = true;
    form.gfForm = true;
    form.gfLast = null;
    form.tabIndex = -1;
    form.setAttribute('role', 'dialog');
    var bar = document.createElement('div');
    bar.className = 'titlebar';
    var icon = document.createElement('img');
    icon.className = 'icon';
    icon.alt = '';
    var caption = document.createElement('span');
    caption.className = 'caption';
    var close = document.createElement('button');
    close.type = 'button';
    close.className = 'close';
    close.tabIndex = -1;
    close.setAttribute('aria-label', '\u0417\u0430\u043a\u0440\u044b\u0442\u044c');
    var client = document.createElement('div');
    client.className = 'client';
    bar.appendChild(icon);
    bar.appendChild(caption);
    bar.appendChild(close);
    form.appendChild(bar);
    form.appendChild(client);
    form.gfIcon = icon;
    form.gfCaption = caption;
    form.gfClient = client;
    var id = GF.add(form);
    caption.id = 'gf-caption-' + id;
    form.setAttribute('aria-labelledby', caption.id);
    close.addEventListener('click', function () { GF.send(id, GF.CLOSE); });
    // The title bar moves the panel, as it moves a window: by mouse, finger
    // or pen. A panel drawn smaller moves by as much as the pointer on the
    // screen (its place is in its own, zoomed, pixels).
    bar.addEventListener('pointerdown', function (e) {
      if (e.target === close || e.button !== 0) return;
      var origin = GF.desktop().getBoundingClientRect();
      var scale = GF.scaleOf(form);
      var x = (e.clientX - origin.left) / scale - parseFloat(form.style.left);
      var y = (e.clientY - origin.top) / scale - parseFloat(form.style.top);
      bar.setPointerCapture(e.pointerId);
      var move = function (m) {
        form.style.left = Math.round((m.clientX - origin.left) / scale - x) + 'px';
        form.style.top = Math.max(0, Math.round((m.clientY - origin.top) / scale - y)) + 'px';
      };
      var end = function () {
        bar.removeEventListener('pointermove', move);
        bar.removeEventListener('pointerup', end);
        bar.removeEventListener('pointercancel', end);
      };
      bar.addEventListener('pointermove', move);
      bar.addEventListener('pointerup', end);
      bar.addEventListener('pointercancel', end);
    });
    // A press anywhere but on a control activates the panel, as a click
    // into a window does, without taking the focus from its control.
    form.addEventListener('mousedown', function (e) {
      var t = e.target;
      if (t.gfFocusable) {
        GF.reason = 'mouse';
        // A pressed button takes the focus, as on the design's desktop, also in
        // a browser that leaves the focus where it was (Safari; Firefox on a Mac).
        if (e.button === 0 && t.tagName === 'BUTTON' && document.activeElement !== t) {
          t.focus({preventScroll: true});
        }
        return;
      }
      e.preventDefault();
      GF.send(id, GF.ACTIVATE);
    });
    // A press that gave no focus leaves none of its reason behind.
    form.addEventListener('mouseup', function () { GF.reason = 'program'; });
    form.addEventListener('focusin', function (e) {
      if (e.target.gfFocusable) form.gfLast = e.target;
      GF.raise(form);
    });
    form.addEventListener('keydown', function (e) {
      // From the control that has the focus: GF.settleFirst may have moved it
      // away from the key's target.
      var el = document.activeElement;
      if (GF.isKey(e, 'Tab') && !e.ctrlKey && !e.altKey && !e.metaKey && el && el.gfFocusable) {
        e.preventDefault();
        GF.send(el.gfId, e.shiftKey ? GF.BACKTAB : GF.TAB);
      }
    });
    GF.desktop().appendChild(form);
    return id;
  },

  raise: function (form) {
    // Focus moves within the front panel restyle nothing.
    if (GF.active === form.gfId && form.style.zIndex === String(GF.top)) return;
    if (GF.active && GF.active !== form.gfId) {
      var old = GF.elements[GF.active];
      if (old) old.classList.remove('active');
    }
    GF.active = form.gfId;
    form.classList.add('active');
    form.style.zIndex = String(++GF.top);
  },

  // The element that has the focus as the program sees it.
  focused: function () { return GF.pending || document.activeElement; },

  focusLater: function (el) {
    if (el.hidden || GF.focused() === el) return;
    el.parentNode.parentNode.gfLast = el;
    GF.pending = el;
    GF.pendingSelect = true;
  },

  valueOf: function (el) {
    return GF.values && GF.values.has(el) ? GF.values.get(el) : el.value;
  },

  replaceValue: function (el, value, later) {
    if (GF.valueOf(el) === value) return 0;
    if (el === GF.pending) GF.pendingSelect = false;
    if (later) (GF.values || (GF.values = new Map())).set(el, value);
    else el.value = value;
    return 1;
  },

  // Writes the texts the program's handlers left, and makes their last focus
  // move unless textsOnly: that move then stays pending (GF.handled()).
  settle: function (textsOnly) {
    var el = textsOnly ? null : GF.pending;
    var values = GF.values;
    if (!textsOnly) GF.pending = null;
    GF.values = null;
    if (el && GF.elements[el.gfId] !== el) el = null;
    // A write leaves no undo step behind it, also when the cell ends with the
    // text it had (written away and back): that one is written twice.
    var write = function (value, e) {
      if (e.value === value) e.value = value ? '' : ' ';
      e.value = value;
    };
    // The control that ends with the focus gets its text and then its
    // selection (which focus() restores) before the focus moves, and the
    // other controls their texts after it. During the player's own input (a
    // real click, a key) every change of the focused control's text or
    // selection makes the browser bring the page's layout up to date at
    // once and tell its input method; so the focus move is the one such
    // change, with one cell's text new. A text written puts the caret
    // after it.
    var first = el || document.activeElement;
    if (values && values.has(first)) {
      write(values.get(first), first);
      values.delete(first);
    }
    if (el) {
      var end = el.value.length;
      if (el.gfTyped && !GF.pendingSelect) el.setSelectionRange(end, end);
      else if (el.gfTyped && _gf_auto_select(el.gfId)) el.setSelectionRange(0, end);
      if (document.activeElement !== el) {
        GF.reason = 'settled';
        el.focus({preventScroll: true});
        GF.reason = 'program';
        GF.reveal(el);
      }
    }
    if (values) values.forEach(write);
  },

  // The end of the program's outermost handler. A focus move made while the
  // page handles a typed letter reaches the page after the next frame, once
  // the browser has told assistive tools of the letter: moved at once, a
  // screen reader hears of the new cell before the letter's caret move in the
  // old one, goes back to the old cell and names the new one twice. The texts
  // go at once; the player's next key or press moves the focus first
  // (GF.settleFirst), and the program sees it moved all along (GF.focused()).
  //
  // A focus move made for the player's own click or key on a button (the
  // check) reaches the page at the start of the next frame, before its
  // layout: moved during the input event into a text field, the browser
  // lays the page out and tells its input method at once, and the frame
  // lays it out again.
  handled: function () {
    var el = GF.pending;
    var e = window.event;
    var clicked = !!e && e.type === 'click' && e.isTrusted;
    // Letters from an input method move it at once: its next composition
    // starts where the focus is, with no key pressed first.
    if (!(GF.typing || clicked) || GF.lettering || !el || GF.elements[el.gfId] !== el ||
        document.activeElement === el) {
      GF.settle();
      return;
    }
    GF.settle(true);
    var turn = ++GF.turn;
    var late = function () { if (GF.turn === turn && GF.pending === el) GF.settle(); };
    requestAnimationFrame(GF.typing ? function () { setTimeout(late, 0); } : late);
    // A page not drawn (hidden) runs no frames.
    setTimeout(late, 250);
  },

  // Input the browser is about to deliver finds the focus where the program
  // put it.
  settleFirst: function () { if (GF.pending) GF.settle(); },

  // Activates the panel and gives the focus to `target` (an element id, 0
  // for the panel itself).
  activate: function (formId, targetId) {
    GF.settle();
    var form = GF.elements[formId];
    if (form.hidden) return;
    GF.raise(form);
    var target = targetId ? GF.elements[targetId] : form;
    if (document.activeElement !== target) {
      GF.reason = 'program';
      target.focus({preventScroll: true});
      GF.reveal(target);
    }
  },

  // The program's focus moves leave the page where it is: on a screen that
  // shows the whole desktop the focus is always in sight. Where only part
  // of it is in sight (panels fitted to a small screen and zoomed in with two
  // fingers, an on-screen keyboard over the page) the focused control is
  // scrolled into what is left of the screen.
  reveal: function (el) {
    var view = window.visualViewport;
    if (!el || !view || !el.gfFocusable) return;
    if (!GF.fitted && view.scale <= 1 && view.height >= innerHeight - 1) return;
    var r = el.getBoundingClientRect();
    if (r.left >= 0 && r.top >= 0 && r.right <= view.width && r.bottom <= view.height) return;
    el.scrollIntoView({block: 'nearest', inline: 'nearest'});
  },

  // The design of the panels' places and sizes: the box from the desktop's
  // corner that holds every panel where the program put it, with a margin.
  designSize: function () {
    var width = 0, height = 0;
    for (var i = 1; i < GF.elements.length; ++i) {
      var form = GF.elements[i];
      if (!form || !form.gfForm || !form.gfDesign) continue;
      var d = form.gfDesign, size = GF.outerSize(d);
      width = Math.max(width, d.left + size.width);
      height = Math.max(height, d.top + size.height);
    }
    return {width: width + 8, height: height + 8};
  },

  // A panel's size with its frame and title bar, from its client area's.
  outerSize: function (design) {
    return {width: design.width + 8, height: design.height + 27};
  },

  // How much a panel is drawn smaller (CSS zoom, so that its text and
  // borders are laid out and drawn at the size they come out at).
  scaleOf: function (form) { return Number(form.style.zoom) || 1; },

  // A window smaller than that design draws each panel at the largest scale
  // (at most 1) at which it fits whole, and moves it as far as it must to
  // lie inside the window: a phone's screen shows the panel in front as
  // large as it can. A window the design fits leaves the panels where the
  // program and the player put them. The window's height counts unless a
  // text field has the focus (resized()): an on-screen keyboard coming up
  // leaves the panels as they were.
  fit: function () {
    GF.fittedWidth = innerWidth;
    var design = GF.designSize();
    var fitted = design.width > innerWidth || design.height > innerHeight;
    if (!fitted && !GF.fitted) return;
    GF.fitted = fitted;
    for (var i = 1; i < GF.elements.length; ++i) {
      var form = GF.elements[i];
      if (form && form.gfForm && form.gfDesign) GF.place(form);
    }
  },

  resized: function () {
    var el = document.activeElement;
    var typing = el && (el.tagName === 'INPUT' || el.tagName === 'TEXTAREA');
    if (!typing || innerWidth !== GF.fittedWidth) GF.fit();
  },

  // The farthest place, in a panel's own pixels, at which a panel of this
  // size drawn at this scale ends inside the window's width or height;
  // rounded down to hundredths, so that a panel at the edge stays inside and
  // its place is written as a plain number (not as 5.7e-14).
  room: function (window, size, scale) {
    return Math.floor((window - size * scale) / scale * 100) / 100;
  },

  // A panel's scale and place as fit() decides them; its place is in its own
  // pixels, which the zoom draws smaller from the desktop's corner. Once the
  // design fits again the panel goes back to its designed place.
  place: function (form) {
    var d = form.gfDesign, style = form.style;
    var scale = 1, left = d.left, top = d.top;
    if (GF.fitted) {
      var size = GF.outerSize(d);
      scale = Math.min(1, innerWidth / size.width, innerHeight / size.height);
      left = Math.max(0, Math.min(parseFloat(style.left), GF.room(innerWidth, size.width, scale)));
      top = Math.max(0, Math.min(parseFloat(style.top), GF.room(innerHeight, size.height, scale)));
    }
    style.zoom = scale < 1 ? String(scale) : '';
    style.left = left + 'px';
    style.top = top + 'px';
    GF.choosePictures(form);
  },

  // A hidden panel gives the activation to the panel in front of the rest.
  hideForm: function (formId) {
    GF.settle();
    var form = GF.elements[formId];
    var had = GF.active === formId;
    var focused = form.contains(document.activeElement);
    form.hidden = true;
    form.classList.remove('active');
    if (!had && !focused) return 0;
    if (had) GF.active = 0;
    if (focused) document.activeElement.blur();
    var next = null;
    var forms = document.querySelectorAll('#desktop > section.form');
    for (var i = 0; i < forms.length; ++i) {
      var f = forms[i];
      if (f.hidden) continue;
      if (!next || Number(f.style.zIndex) > Number(next.style.zIndex)) next = f;
    }
    return next ? next.gfId : 0;
  },

  focusable: function (el) {
    el.gfFocusable = true;
    el.addEventListener('focus', function () {
      var reason = GF.reason;
      GF.reason = 'program';
      // A settled move selects as its last step decided.
      if (reason !== 'mouse' && reason !== 'settled' && _gf_auto_select(el.gfId)) el.select();
    });
  },

  filter: function (text, el) {
    var p = stringToNewUTF8Local(text);
    var r = _gf_filter(el.gfId, p);
    _free(p);
    return UTF8ToString(r);
  },

  // Puts text in at the focused control's selection through the editing
  // commands, so the browser's undo keeps working; the control's input
  // event follows.
  insert: function (text) {
    GF.inserting = true;
    try {
      if (text === '') document.execCommand('delete', false);
      else document.execCommand('insertText', false, text);
    } finally {
      GF.inserting = false;
    }
  },

  // Letters that come several at once from a keyboard that is not a row of
  // keys (an input method's composed word, a phone keyboard's word) land
  // one by one as if typed: each into the control that has the focus when
  // it comes, through that control's filter, and each one a change, so the
  // program moves the focus between them as it does between typed letters.
  typeLetters: function (text) {
    var letters = Array.from(text);
    GF.lettering = true;
    try {
      for (var i = 0; i < letters.length; ++i) {
        GF.settle();
        var el = document.activeElement;
        if (!el || !el.gfTyped) return;
        var kept = GF.filter(letters[i], el);
        if (kept !== '') GF.insert(kept);
      }
    } finally {
      GF.lettering = false;
    }
  },

  // Puts back what the control held before the browser's own edit of letters
  // that came at once (before: its value and selection), then lets them in:
  // into a cell as typed ones, into a memo through its filter.
  letIn: function (el, before, letters, singleLine) {
    el.value = before.value;
    el.setSelectionRange(before.start, before.end);
    if (!letters) return;
    if (singleLine) GF.typeLetters(letters);
    else GF.insert(GF.filter(letters, el));
  },

  // Typed, pasted and dropped text passes through the code page (and upper
  // case) before it lands.
  guardInput: function (el, singleLine) {
    el.gfTyped = true;
    el.addEventListener('beforeinput', function (e) {
      if (GF.inserting) return;
      var type = e.inputType;
      if (singleLine && (type === 'insertLineBreak' || type === 'insertParagraph')) {
        e.preventDefault();
        return;
      }
      if (type.lastIndexOf('insert', 0) !== 0 || type === 'insertCompositionText') return;
      var data = e.data;
      if (data == null && e.dataTransfer) data = e.dataTransfer.getData('text/plain');
      if (data == null) return;
      // Several letters at once, and an input method's commit where it comes as
      // an insertion of its own once the composition is gone (WebKit's), go in
      // once the browser's own edit is over (it holds back the input events of
      // editing commands run inside this event).
      if (type === 'insertFromComposition' ||
          (singleLine && type === 'insertText' && Array.from(data).length > 1)) {
        el.gfBefore = {value: el.value, start: el.selectionStart, end: el.selectionEnd,
          letters: data};
        return;
      }
      var kept = data;
      if (singleLine) {
        var end = kept.search(/[\r\n]/);
        if (end >= 0) kept = kept.substring(0, end);
      }
      kept = GF.filter(kept, el);
      if (kept === data) return;
      e.preventDefault();
      if (kept === '' && el.selectionStart === el.selectionEnd) return;
      GF.insert(kept);
    });
    el.addEventListener('input', function (e) {
      var before = el.gfBefore;
      if (!before || !before.letters) return;
      e.stopImmediatePropagation();
      el.gfBefore = null;
      GF.letIn(el, before, before.letters, singleLine);
    });
    // While an input method composes, the control shows the text as it
    // stands; once it is committed the control goes back to what it held
    // before and the committed letters come in as typed ones.
    el.addEventListener('compositionstart', function () {
      el.gfBefore = {value: el.value, start: el.selectionStart, end: el.selectionEnd};
    });
    el.addEventListener('compositionend', function (e) {
      var before = el.gfBefore;
      el.gfBefore = null;
      if (!before) return;
      // Once the browser's own edit is over: Firefox sends the commit's last input event
      // after this one, and holds back those of editing commands run before it.
      var data = e.data;
      Promise.resolve().then(function () { GF.letIn(el, before, data, singleLine); });
    });
  },

  createControl: function (kind, formId) {
    var form = GF.elements[formId];
    var el;
    if (kind === 1) {
      el = document.createElement('input');
      el.type = 'text';
      el.className = 'edit';
      el.spellcheck = false;
      el.autocomplete = 'off';
      el.setAttribute('autocapitalize', 'characters');
      GF.focusable(el);
      GF.guardInput(el, true);
    } else if (kind === 2) {
      el = document.createElement('textarea');
      el.className = 'memo';
      el.spellcheck = false;
      GF.focusable(el);
      GF.guardInput(el, false);
    } else if (kind === 3) {
      el = document.createElement('button');
      el.type = 'button';
      el.className = 'button';
      GF.focusable(el);
      el.addEventListener('click', function () { GF.send(el.gfId, GF.CLICK); });
    } else if (kind === 4) {
      el = document.createElement('span');
      el.className = 'label';
      el.setAttribute('aria-live', 'polite');
    } else {
      el = document.createElement('img');
      el.className = 'image';
      el.alt = '';
      el.draggable = false;
    }
    var id = GF.add(el);
    if (kind === 1) {
      el.gfChanges = true;
      el.addEventListener('input', function (e) {
        if (e.isComposing || /Composition/.test(e.inputType)) return;
        var typing = GF.typing;
        GF.typing = true;
        try {
          GF.send(id, GF.CHANGE);
        } finally {
          GF.typing = typing;
        }
      });
    }
    if (el.gfFocusable) {
      el.tabIndex = 0;
      el.classList.add('focusable');
      GF.own(el);
    }
    form.gfClient.appendChild(el);
    return id;
  },

  // Every control gets an empty form of its own (the form attribute, so the
  // page's structure stays as it is). The browser's work on a focus change
  // (its autofill looks the focused control's form over) grows with the
  // number of controls in that form, and controls in no form all count as
  // one: a focus move in a panel of 107 cells costs about five times as much
  // as one in a form of one control. The forms are never sent.
  own: function (el) {
    if (!GF.owners) {
      GF.owners = document.createElement('div');
      GF.owners.hidden = true;
      document.body.appendChild(GF.owners);
    }
    var owner = document.createElement('form');
    owner.id = 'gf-owner-' + el.gfId;
    owner.addEventListener('submit', function (e) { e.preventDefault(); });
    GF.owners.appendChild(owner);
    el.setAttribute('form', owner.id);
  },

  // An element's font as the layer set it (its own, else its form's, as the
  // page inherits it), read without asking the page for its computed style,
  // which would bring the whole page's style up to date each time.
  fontOf: function (el) {
    if (el.gfFont) return el.gfFont;
    if (el.parentNode && el.parentNode.gfFont) return el.parentNode.gfFont;
    var style = getComputedStyle(el);
    return style.fontSize + ' ' + style.fontFamily;
  },

  // The width of a label's text in its font, as the text is laid out.
  measure: function (id, text) {
    var el = GF.elements[id];
    if (!GF.canvas) GF.canvas = document.createElement('canvas').getContext('2d');
    GF.canvas.font = GF.fontOf(el);
    return Math.round(GF.canvas.measureText(text).width);
  },

  // The page's file for a picture the program names (Module['pictures']),
  // and the choice of it and its double-size version by the density the
  // picture is drawn at: the screen's, times its panel's scale, so that a
  // screen fetches the one it draws.
  pictureFiles: function (name, scale) {
    var picture = (Module['pictures'] || {})[name];
    if (!picture) return {src: name, srcset: ''};
    var s = scale || 1;
    return {src: picture.file,
            srcset: picture.dense ? picture.file + ' ' + 1 / s + 'x, ' + picture.dense + ' ' +
                                    2 / s + 'x' : ''};
  },

  showPicture: function (img, name, scale) {
    var files = GF.pictureFiles(name, scale);
    img.gfPicture = name;
    if (files.srcset && img.getAttribute('srcset') !== files.srcset) img.srcset = files.srcset;
    if (img.getAttribute('src') !== files.src) img.src = files.src;
  },

  // A panel's pictures, chosen again for the scale it is drawn at.
  choosePictures: function (form) {
    var scale = GF.scaleOf(form);
    form.gfClient.querySelectorAll('img.image').forEach(function (img) {
      if (img.gfPicture) GF.showPicture(img, img.gfPicture, scale);
    });
  },

  // Pictures are read before the program starts, so that a picture knows its
  // size when it is placed. Each read is a promise kept once it is done. A
  // picture the page's first look shows is read from the file the look drew
  // it from (chosen for the scale it is drawn at, as the program's will be).
  loadPictures: function (names) {
    return names.map(function (name) {
      return new Promise(function (done) {
        var img = new Image();
        img.onload = img.onerror = function () {
          GF.pictures[name] = {width: img.naturalWidth, height: img.naturalHeight, image: img};
          done();
        };
        var picture = (Module['pictures'] || {})[name];
        var look = picture && document.querySelector('#first-look img[src="' + picture.file + '"]');
        var drawn = look && look.currentSrc.split('/').pop();
        if (drawn) {
          img.srcset = drawn + (drawn === picture.dense ? ' 2x' : ' 1x');
          img.src = picture.file;
        } else {
          GF.showPicture(img, name);
        }
      });
    });
  },

  // A cut of the page's face (Module['fonts']: its file and weight). What the
  // page draws in bold has a bold cut of its own, so that no browser fakes one.
  loadFont: function (family, font) {
    if (typeof FontFace === 'undefined') return Promise.resolve();
    var face = new FontFace(family, 'url(' + font.file + ')', {weight: font.weight});
    return face.load().then(function (f) { document.fonts.add(f); }, function () {});
  },

  // The pictures and the fonts, fetched while the WebAssembly is fetched and
  // compiled rather than after it; the program starts once all are in.
  readPageFiles: function () {
    if (!GF.reading) {
      GF.reading = GF.loadPictures(Object.keys(Module['pictures'] || {})).concat(
          (Module['fonts'] || []).map(function (font) { return GF.loadFont('Liberation Sans', font); }));
    }
    return GF.reading;
  },

  // The page's copy of the windows' first look (index.html) goes in the same
  // step as the program shows its own window, so the screen does not change.
  dropFirstLook: function () {
    var look = document.getElementById('first-look');
    if (look) look.remove();
  },

  ended: function () {
    GF.settle();
    var note = document.getElementById('ended');
    if (!note) return;
    note.hidden = false;
    var again = note.querySelector('button');
    if (again) again.focus();
  }
};

function stringToNewUTF8Local(text) {
  var size = lengthBytesUTF8(text) + 1;
  var p = _malloc(size);
  stringToUTF8(text, p, size);
  return p;
}

function gfNewString(text) { return stringToNewUTF8Local(text); }

if (typeof window !== 'undefined') {
  window.GF = GF;
  window.addEventListener('resize', GF.resized);
  ['keydown', 'beforeinput', 'compositionstart', 'pointerdown', 'mousedown',
   'touchstart'].forEach(function (type) {
    window.addEventListener(type, GF.settleFirst, {capture: true, passive: true});
  });
  // An on-screen keyboard coming up over the page (the screen's visible part
  // grows shorter at the same zoom; a two-finger zoom is left alone) leaves
  // the focused control in sight.
  if (window.visualViewport) {
    var view = window.visualViewport, seen = {scale: view.scale, height: view.height};
    view.addEventListener('resize', function () {
      var shorter = view.scale === seen.scale && view.height < seen.height;
      seen = {scale: view.scale, height: view.height};
      if (shorter) GF.reveal(document.activeElement);
    });
  }
  Module['preInit'] = [].concat(Module['preInit'] || [], [GF.readPageFiles]);
  Module['preRun'] = [].concat(Module['preRun'] || [], [function () {
    GF.installStyle();
    GF.readPageFiles().forEach(function (read, i) {
      addRunDependency('page file ' + i);
      read.then(function () { removeRunDependency('page file ' + i); });
    });
  }]);
}
