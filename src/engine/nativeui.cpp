/*
 * Draws alerts, text fields and a busy indicator from the engine's own display objects on the
 * overlay layer, and records requests for mail forms, store pages and web addresses before passing
 * them to the desktop. All of it shares one State, reached through st(), which also installs the
 * frame hook and key listener for the current runtime. Typed text and keys go to the field chosen
 * by setKeyboardFocus, and a tap on an alert button ends in closeAlert. While the desktop handler
 * is disabled, requests that pass their checks are recorded and reported as successful without
 * opening anything.
 */
#include "engine/nativeui.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/desktop.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/runtime.h"
#include "engine/scene.h"
#include "engine/services.h"

namespace engine::native {

namespace {

Logger llog("NATIVE");

// The live half of an alert: its view and callback, dropped on closing. The AlertRecord with the
// same id stays in State::alerts with the answer.
struct OpenAlert {
    int id;
    std::shared_ptr<Group> view;
    std::function<void(int)> onComplete;
};

// Fields are held weakly, so this list does not keep them alive. focus is a plain pointer, which
// the TextField destructor clears. ring lies inside indicator and is kept separately for the frame
// hook to turn.
struct State {
    std::vector<AlertRecord> alerts;
    std::vector<OpenAlert> open;
    int nextAlert = 1;
    std::vector<std::weak_ptr<TextField>> fields;
    TextField* focus = nullptr;
    std::shared_ptr<Group> indicator, ring;
    std::string statusBar = "default";
    int badge = 0;
    std::vector<MailForm> mails;
    std::vector<StorePage> stores;
    std::vector<std::string> urls;
};

State& raw() {
    // Never deleted, so a TextField destroyed late at exit can still reach it.
    static auto* s = new State;
    return *s;
}

void clearState(State& s, bool removeViews) {
    // Views are left alone when they went with the old runtime's overlay. The ring needs no call
    // of its own, being inside the indicator.
    if (removeViews) {
        for (auto& a : s.open)
            if (a.view) a.view->removeSelf();
        for (auto& w : s.fields)
            if (auto f = w.lock()) f->removeSelf();
        if (s.indicator) s.indicator->removeSelf();
    }
    s = State{};
}

// The state of the current runtime: a new runtime starts with a fresh one (the old
// runtime's overlay went with it).
State& st() {
    State& s = raw();
    // A missing hook is the sign of a new runtime. The hook must be installed right after the
    // clearing, or the next call would wipe the state again.
    if (!hasFrameHook("nativeui")) {
        clearState(s, false);
        ensureFrameHook("nativeui", FramePhase::Tweens, [](double dt) {
            // 0.36 degrees times 1000 milliseconds is 360.
            if (raw().ring) raw().ring->rotation += dt * 0.36;  // a turn a second
        });
        ensureOnRuntime("nativeui.keys", [](Runtime& rt, std::shared_ptr<void> token) {
            // The result of pressKey is passed on, so a key that no field used is reported as not
            // handled.
            return rt.addKeyListener(
                [token](const KeyEvent& e) { return e.phase == "down" && pressKey(e.keyName); });
        });
    }
    return s;
}

Group& overlay() { return *runtime().scenes().overlayLayer(); }

std::shared_ptr<Text> label(Group* parent, const std::string& s, double size, double wrap, double x,
                            double y, Color c) {
    TextOptions o;
    o.text = s;
    o.fontSize = size;
    o.width = wrap;
    o.align = TextAlign::Center;
    auto t = display::newText(parent, o, x, y);
    t->setFillColor(c);
    return t;
}

// A full-screen catcher that takes every touch and tap below a modal view.
std::shared_ptr<Rect> blocker(Group* parent, Color c) {
    double w = display::contentWidth(), h = display::contentHeight();
    // Three times the content size about its centre: with a width of 100 it spans -100 to 200, so
    // it also covers what shows beyond the content edges.
    auto r = display::newRect(parent, w / 2, h / 2, w * 3, h * 3);
    r->setFillColor(c);
    r->isHitTestable = true;
    // Both listeners are needed, because Input sends the tap after an ended touch even when the
    // touch itself was taken.
    onTouch(r, [](const TouchEvent&) { return true; });
    onTap(r, [](const TapEvent&) { return true; });
    return r;
}

void closeAlert(int id, int answer) {
    auto& s = st();
    auto it = std::find_if(s.open.begin(), s.open.end(), [id](auto& a) { return a.id == id; });
    if (it == s.open.end()) return;
    // The entry leaves the list before anything else happens, so a second close of the same id
    // finds nothing and the callback runs at most once.
    OpenAlert a = std::move(*it);
    s.open.erase(it);
    if (a.view) a.view->removeSelf();
    for (auto& r : s.alerts)
        if (r.id == id) {
            r.open = false;
            r.answer = answer;
        }
    // Comes last, since the callback may open another alert and so grow the lists that s refers
    // to. By now the closed alert is a local copy.
    if (a.onComplete) runtime().guard("alert", [&] { a.onComplete(answer); });
}

size_t utf8Length(const std::string& s) {
    size_t n = 0;
    // Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx), so a two-byte "é" counts
    // as 1.
    for (unsigned char c : s)
        if ((c & 0xc0) != 0x80) ++n;
    return n;
}

bool allowed(InputType t, char32_t c, bool multiline) {
    // Tested before the control characters, which include the line break and are refused below for
    // every type.
    if (c == '\n') return multiline;
    if (c < 0x20) return false;
    switch (t) {
        case InputType::Number:
            return c >= '0' && c <= '9';
        case InputType::Decimal:
            return (c >= '0' && c <= '9') || c == '.' || c == ',';
        case InputType::Phone:
            return (c >= '0' && c <= '9') || c == '+' || c == '*' || c == '#' || c == ' ' ||
                   c == '-' || c == '(' || c == ')';
        case InputType::Url:
        case InputType::Email:
            return c != ' ';
        case InputType::NoEmoji:
            return c < 0x1f000;
        default:
            return true;
    }
}

// Keeps the characters the field's type takes, whole UTF-8 sequences only.
std::string filterText(const std::string& in, InputType t, bool multiline) {
    std::string out;
    for (size_t i = 0; i < in.size();) {
        unsigned char c = in[i];
        // The leading byte gives the length, and 0 marks a byte that cannot start a character. For
        // "€" (E2 82 AC), E2 >> 4 is 14, so the length is 3, and the loop below builds 0x02, then
        // 0x82, then 0x20AC.
        size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (!len || i + len > in.size()) break;  // broken sequence: drop the rest
        char32_t cp = len == 1 ? c : len == 2 ? c & 0x1f : len == 3 ? c & 0x0f : c & 0x07;
        for (size_t k = 1; k < len; ++k) cp = (cp << 6) | (in[i + k] & 0x3f);
        if (allowed(t, cp, multiline)) out.append(in, i, len);
        i += len;
    }
    return out;
}

}  // namespace

// ---- Alerts

int showAlert(const std::string& title, const std::string& message,
              std::vector<std::string> buttons, std::function<void(int)> onComplete) {
    auto& s = st();
    if (buttons.size() > 3) {
        llog("an alert shows at most three buttons; the rest are left out");
        buttons.resize(3);
    }
    if (buttons.empty()) buttons.push_back("OK");
    int id = s.nextAlert++;
    // The answer is -1 while the alert is open; closing sets it to 0 for a cancel or to the
    // button's number from 1.
    s.alerts.push_back({id, title, message, buttons, true, -1});

    double cw = display::contentWidth(), ch = display::contentHeight();
    auto view = display::newGroup(&overlay());
    view->name = "nativeAlert";
    // Added first so that it lies under the panel and buttons, which are hit before it.
    blocker(view.get(), {0, 0, 0, 0.4});
    runtime().input().addModal(view);
    const double pw = 600;
    // Both texts are made without a parent because the panel's height depends on theirs; they are
    // inserted after the panel, to lie above it.
    auto titleText = label(nullptr, title, 28, pw - 60, 0, 0, {0.1, 0.1, 0.1});
    auto msgText = label(nullptr, message, 22, pw - 60, 0, 0, {0.2, 0.2, 0.2});
    double th = title.empty() ? 0 : titleText->height();
    double mh = message.empty() ? 0 : msgText->height();
    // The gap of 16 counts only when both texts exist. A title of 34 and a message of 52 give 40 +
    // 34 + 16 + 52 + 30 + 60 + 24 = 256.
    double ph = 40 + th + (th && mh ? 16 : 0) + mh + 30 + 60 + 24;
    double top = ch / 2 - ph / 2;
    auto panel = display::newRoundedRect(view.get(), cw / 2, ch / 2, pw, ph, 18);
    panel->setFillColor({0.96, 0.96, 0.96});
    panel->name = "alertPanel";
    double y = top + 40;
    if (th) {
        view->insert(titleText);
        titleText->x = cw / 2;
        titleText->y = y + th / 2;
        y += th + 16;
    }
    if (mh) {
        view->insert(msgText);
        msgText->x = cw / 2;
        msgText->y = y + mh / 2;
        y += mh;
    }
    // The centre of the button row: 24 of margin and half the button height of 60 up from the
    // panel's bottom.
    double by = top + ph - 24 - 30;
    // The row is 552 wide with gaps of 12: one button gets 552, two get 270 each, three get 176
    // each. The list is never empty here, so the division holds.
    double bw = (pw - 48 - 12 * (buttons.size() - 1)) / buttons.size();
    for (size_t i = 0; i < buttons.size(); ++i) {
        // With three buttons the centres fall at -188, 0 and +188 from the middle.
        double bx = cw / 2 - pw / 2 + 24 + bw / 2 + i * (bw + 12);
        auto b = display::newRoundedRect(view.get(), bx, by, bw, 60, 12);
        b->setFillColor({0.2, 0.45, 0.9});
        b->name = "alertButton" + std::to_string(i + 1);
        // The caption is a sibling above the button and has no listener, so a tap on it goes on to
        // the button beneath.
        label(view.get(), buttons[i], 22, 0, bx, by, {1, 1, 1});
        // Numbered from 1, as 0 is the answer of a cancelled alert.
        int index = int(i) + 1;
        onTap(b, [id, index](const TapEvent&) {
            closeAlert(id, index);
            return true;
        });
    }
    s.open.push_back({id, view, std::move(onComplete)});
    return id;
}

// Does nothing for an id that is unknown or already closed.
void cancelAlert(int id) { closeAlert(id, 0); }
bool alertOpen() { return !st().open.empty(); }
const std::vector<AlertRecord>& alerts() { return st().alerts; }

// ---- Text fields

InputType inputTypeFromName(const std::string& n) {
    // Names match exactly, in lower case; any other name gives Default.
    if (n == "number") return InputType::Number;
    if (n == "decimal") return InputType::Decimal;
    if (n == "phone") return InputType::Phone;
    if (n == "url") return InputType::Url;
    if (n == "email") return InputType::Email;
    if (n == "no-emoji") return InputType::NoEmoji;
    return InputType::Default;
}

TextField::TextField(double w, double h, bool multiline) : multiline_(multiline), w_(w), h_(h) {}

TextField::~TextField() {
    // Uses raw(), because st() could clear the state and install hooks for a new runtime in the
    // middle of a destructor.
    if (raw().focus == this) raw().focus = nullptr;
}

bool TextField::hasFocus() const { return st().focus == this; }

void TextField::setText(const std::string& t) {
    // Filters as Default, so text set by the program is not held to inputType. It also ignores
    // isEditable and sends no event.
    text_ = filterText(t, InputType::Default, multiline_);
    refresh();
}

void TextField::refresh() {
    // The children are built at the first refresh; later calls only update them.
    if (!back_) {
        back_ = display::newRect(this, 0, 0, w_, h_);
        back_->setFillColor({1, 1, 1});
        back_->setStrokeColor({0.6, 0.6, 0.6});
        back_->strokeWidth = 2;
        back_->name = "textFieldBack";
        TextOptions o;
        o.fontSize = fontSize;
        o.width = multiline_ ? w_ - 16 : 0;
        label_ = display::newText(this, o, 0, 0);
        caret_ = display::newRect(this, 0, 0, 2, fontSize * 1.2);
        caret_->setFillColor({0.1, 0.3, 0.9});
    }
    std::string shown;
    if (isSecure)
        for (size_t i = 0, n = utf8Length(text_); i < n; ++i) shown += "\u2022";
    else
        shown = text_;
    bool ph = shown.empty();
    label_->setText(ph ? placeholder : shown);
    label_->setFillColor(ph ? Color{0.6, 0.6, 0.6} : Color{0.1, 0.1, 0.1});
    // Left-aligned inside the box: single lines centred vertically, boxes from the top.
    label_->x = -w_ / 2 + 8 + label_->width() / 2;
    // Positions are centres relative to the field's middle. In a field 200 wide, a label 50 wide
    // has x = -100 + 8 + 25 = -67, which puts its left edge 8 inside the box.
    label_->y = multiline_ ? -h_ / 2 + 6 + label_->height() / 2 : 0;
    caret_->isVisible = hasFocus();
    // The caret stands after the text, where insert adds. With that same label it is at -67 + 25 +
    // 2 = -40, and a long text stops it at 96, inside the right edge.
    caret_->x = ph ? -w_ / 2 + 9 : std::min(w_ / 2 - 4, label_->x + label_->width() / 2 + 2);
    caret_->y = multiline_ ? label_->y + label_->height() / 2 - fontSize * 0.6 : 0;
}

void TextField::emit(const std::string& phase, const std::string& oldText, const std::string& added,
                     int start) {
    if (!listener_) return;
    TextInputEvent e{phase, text_, oldText, added, start, this};
    // Keeps the field alive while its listener runs, even if the listener removes it and drops the
    // last other reference.
    auto keep = std::static_pointer_cast<TextField>(shared_from_this());
    runtime().guard("userInput", [&] { listener_(e); });
}

void TextField::insert(const std::string& utf8) {
    if (!isEditable) return;
    std::string add = filterText(utf8, inputType, multiline_);
    // Input that the type refuses entirely changes nothing and sends no event.
    if (add.empty()) return;
    std::string old = text_;
    text_ += add;
    // Text and display are updated before the event, so a listener that calls setText has the last
    // word.
    refresh();
    // start counts characters: after "añb", which is 4 bytes, it is 3.
    emit("editing", old, add, int(utf8Length(old)));
}

void TextField::backspace() {
    if (!isEditable || text_.empty()) return;
    std::string old = text_;
    // Steps back over continuation bytes to the character's first byte: in "aé" (61 C3 A9) i goes
    // from 2 to 1, and the erase leaves "a".
    size_t i = text_.size() - 1;
    while (i > 0 && (static_cast<unsigned char>(text_[i]) & 0xc0) == 0x80) --i;
    text_.erase(i);
    refresh();
    emit("editing", old, "", int(utf8Length(text_)));
}

void TextField::submit() { emit("submitted"); }

namespace {
std::shared_ptr<TextField> makeField(double x, double y, double w, double h, bool multi) {
    auto& s = st();
    auto f = std::make_shared<TextField>(w, h, multi);
    overlay().insert(f);
    f->x = x;
    f->y = y;
    f->name = multi ? "textBox" : "textField";
    // Called once the field is owned and on the overlay; this builds its children.
    f->refresh();
    // The listener stays as long as its object lives, so a strong reference in it would keep the
    // field alive for good.
    std::weak_ptr<TextField> weak = f;
    onTouch(f, [weak](const TouchEvent& e) {
        // Only the start of a touch moves the focus, but every phase is taken, so nothing under
        // the field hears the touch.
        if (e.phase == TouchPhase::Began)
            if (auto f = weak.lock()) setKeyboardFocus(f.get());
        return true;
    });
    s.fields.push_back(f);
    return f;
}
}  // namespace

std::shared_ptr<TextField> newTextField(double x, double y, double w, double h) {
    return makeField(x, y, w, h, false);
}
std::shared_ptr<TextField> newTextBox(double x, double y, double w, double h) {
    return makeField(x, y, w, h, true);
}

void setKeyboardFocus(TextField* field) {
    auto& s = st();
    if (s.focus == field) return;
    TextField* old = s.focus;
    // Switched before the events go out: the old field's refresh then hides its caret, and its
    // "ended" listener already sees the new focus.
    s.focus = field;
    if (old) {
        old->refresh();
        old->emit("ended");
    }
    if (field) {
        field->refresh();
        field->emit("began");
    }
    // SDL's text input is switched only when its video part is running; without it the focus still
    // works for typeText and pressKey.
    if (SDL_WasInit(SDL_INIT_VIDEO)) {
        if (field)
            SDL_StartTextInput();
        else
            SDL_StopTextInput();
    }
}

TextField* keyboardFocus() { return st().focus; }

bool typeText(const std::string& utf8) {
    TextField* f = st().focus;
    // A field that is hidden or off the display may still be the focus, but takes no input; false
    // tells the caller that nobody used the text.
    if (!f || !f->isVisible || !f->parent()) return false;
    f->insert(utf8);
    return true;
}

bool pressKey(const std::string& key) {
    TextField* f = st().focus;
    if (!f || !f->isVisible || !f->parent()) return false;
    if (key == "backspace") {
        f->backspace();
    } else if (key == "return" || key == "enter" || key == "keypad enter") {
        // In a text box Return adds a line, which filterText lets through because the field is
        // multiline; a single-line field submits instead.
        if (f->multiline())
            f->insert("\n");
        else
            f->submit();
    } else if (key == "tab") {
        f->submit();
    } else {
        return false;
    }
    return true;
}

// ---- Activity indicator

void setActivityIndicator(bool on) {
    auto& s = st();
    // A switch, not a counter: after two calls with true, one with false hides it.
    if (on == bool(s.indicator)) return;
    if (!on) {
        s.indicator->removeSelf();
        s.indicator.reset();
        s.ring.reset();
        return;
    }
    double cw = display::contentWidth(), ch = display::contentHeight();
    auto holder = display::newGroup(&overlay());
    holder->name = "activityIndicator";
    blocker(holder.get(), {0, 0, 0, 0.01});
    auto ring = display::newGroup(holder.get());
    ring->x = cw / 2;
    ring->y = ch / 2;
    for (int i = 0; i < 12; ++i) {
        // Twelve dots 30 degrees apart on a circle of radius 30. Their opacity rises from 0.25 for
        // the first to 1 for the last, which makes the turning visible.
        double a = i * 30 * M_PI / 180;
        auto d = display::newCircle(ring.get(), std::cos(a) * 30, std::sin(a) * 30, 5);
        d->setFillColor({1, 1, 1, 0.25 + 0.75 * i / 11.0});
    }
    ring->name = "activityRing";
    s.indicator = holder;
    s.ring = ring;
}

bool activityIndicatorVisible() { return bool(st().indicator); }

// ---- State

void setStatusBar(const std::string& mode) { st().statusBar = mode; }
const std::string& statusBar() { return st().statusBar; }
void setApplicationBadge(int n) { st().badge = std::max(0, n); }
int applicationBadge() { return st().badge; }

// ---- Recorded requests

namespace {

bool webAddress(const std::string& url) {
    auto lower = url.substr(0, 8);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return lower.rfind("http://", 0) == 0 || lower.rfind("https://", 0) == 0;
}

bool unreserved(unsigned char c) {
    return std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~';
}

// Percent-encoding of RFC 3986 over the UTF-8 bytes; keep: characters left as they are.
std::string pct(const std::string& s, const char* keep = "") {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : s) {
        // The test for zero is needed because strchr also finds the end of the string, so a zero
        // byte would count as one to keep.
        if (unreserved(c) || (c && std::strchr(keep, c))) {
            out += char(c);
        } else {
            out += '%';
            // High then low half of the byte: a space becomes %20, and "é" becomes %C3%A9.
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// Line breaks of a mail body are CRLF (RFC 6068 section 5).
std::string crlf(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        // A line break that already follows a carriage return is left alone, so CRLF input is not
        // doubled.
        if (s[i] == '\n' && (i == 0 || s[i - 1] != '\r')) out += '\r';
        out += s[i];
    }
    return out;
}

bool plainAddress(const std::string& a) {
    // A narrow check, not the full address syntax: one "@" with text on both sides, and no blanks,
    // commas, quotes or angle brackets. A comma would split the entry in the list.
    auto at = a.find('@');
    return !a.empty() && a.size() <= 254 && at != std::string::npos && at > 0 &&
           at + 1 < a.size() && a.find('@', at + 1) == std::string::npos &&
           std::none_of(a.begin(), a.end(), [](unsigned char c) {
               return c <= 0x20 || c == 0x7f || c == ',' || c == '<' || c == '>' || c == '"';
           });
}

std::string addressList(const std::vector<std::string>& list, const char* field) {
    std::string out;
    for (const auto& a : list) {
        // One bad entry does not stop the rest. The log names the field but not the address.
        if (!plainAddress(a)) {
            llog(std::string("e-mail form: a ") + field + " that is not a plain address left out");
            continue;
        }
        if (!out.empty()) out += ',';
        out += pct(a, "@");
    }
    return out;
}

// The longest start of text, cut between UTF-8 characters, whose encoding fits budget.
std::string fitting(const std::string& text, size_t budget) {
    size_t used = 0, i = 0;
    while (i < text.size()) {
        size_t n = 1;
        unsigned char c = text[i];
        if (c >= 0xf0)
            n = 4;
        else if (c >= 0xe0)
            n = 3;
        else if (c >= 0xc0)
            n = 2;
        // A character cut off at the end of the text must not read past it.
        n = std::min(n, text.size() - i);
        // The budget counts encoded bytes: "é" costs 6, and so does a line break, sent as %0D%0A.
        // Characters are measured singly, so an existing CRLF is counted high, never low.
        size_t cost = pct(crlf(text.substr(i, n))).size();
        if (used + cost > budget) break;
        used += cost;
        i += n;
    }
    return text.substr(0, i);
}

}  // namespace

std::optional<std::string> mailtoAddress(const MailForm& form, size_t maxBytes) {
    std::string head = "mailto:" + addressList(form.to, "recipient");
    std::vector<std::string> fields;
    if (auto cc = addressList(form.cc, "cc"); !cc.empty()) fields.push_back("cc=" + cc);
    if (auto bcc = addressList(form.bcc, "bcc"); !bcc.empty()) fields.push_back("bcc=" + bcc);
    if (!form.subject.empty()) fields.push_back("subject=" + pct(form.subject));
    // mailto: carries no files: the body names each with its path.
    std::string files;
    for (const auto& a : form.attachments) {
        auto p = files::path(a.filename, a.baseDir);
        files += "\n\nAttachment: " + (p ? *p : a.filename);
    }
    auto build = [&](const std::string& body) {
        std::string url = head;
        auto all = fields;
        if (!body.empty()) all.push_back("body=" + pct(crlf(body)));
        for (size_t i = 0; i < all.size(); ++i) url += (i == 0 ? "?" : "&") + all[i];
        return url;
    };
    std::string url = build(form.body + files);
    if (url.size() <= maxBytes) return url;
    // Too long: the body is shortened, the attachment lines kept whole.
    const std::string cut = "\n[...]";
    // The address with the cut mark and attachments but no text; what it leaves of maxBytes is the
    // text's budget. If it takes 300 of 2000, 1700 encoded bytes remain.
    std::string rest = build(cut + files);
    // This check also keeps the unsigned subtraction below from wrapping round.
    if (rest.size() > maxBytes) {
        llog("e-mail form: the address would be longer than " + std::to_string(maxBytes) +
             " bytes even without its text");
        return std::nullopt;
    }
    llog("e-mail form: the text is shortened to fit a mailto: address");
    return build(fitting(form.body, maxBytes - rest.size()) + cut + files);
}

bool canShowPopup(const std::string& name) {
    if (name != "mail" && name != "appStore") return false;
    // With the handler disabled a request is only recorded, which needs no opener.
    return !desktop::enabled() || desktop::hasOpener();
}

bool showMailForm(const MailForm& form) {
    // Recorded before anything can fail, so mailForms() also lists forms that no program took. The
    // log gets counts only, not addresses or text.
    st().mails.push_back(form);
    llog("e-mail form: " + std::to_string(form.to.size()) + " recipient(s), " +
         std::to_string(form.attachments.size()) + " attachment(s)");
    if (!desktop::enabled()) return true;
    auto url = mailtoAddress(form);
    if (!url) return false;
    if (!desktop::openAddress(*url)) {
        llog("no e-mail program took the form");
        return false;
    }
    return true;
}

bool showStorePage(const StorePage& page) {
    // Recorded even when the page is refused below, unlike openURL, which records only accepted
    // addresses.
    st().stores.push_back(page);
    if (!webAddress(page.webPage) ||
        std::any_of(page.webPage.begin(), page.webPage.end(),
                    [](unsigned char c) { return c <= 0x20 || c == 0x7f; })) {
        llog("store page: no web page for \"" +
             (page.iOSAppId.empty() ? page.androidAppPackageName : page.iOSAppId) + "\"");
        return false;
    }
    if (!desktop::enabled()) return true;
    if (!desktop::openAddress(page.webPage)) {
        llog("no browser took the store page");
        return false;
    }
    return true;
}

bool openURL(const std::string& url) {
    auto& s = st();
    // Without a colon substr returns the whole string, so a bare "http" would pass as a scheme;
    // known therefore tests for the colon as well.
    auto scheme = url.substr(0, url.find(':'));
    std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    bool known = url.find(':') != std::string::npos &&
                 (scheme == "http" || scheme == "https" || scheme == "mailto");
    bool clean =
        std::none_of(url.begin(), url.end(), [](unsigned char c) { return c < 0x20 || c == 0x7f; });
    if (url.empty() || !known || !clean) {
        llog("openURL refused an address that is not http, https or mailto");
        return false;
    }
    s.urls.push_back(url);
    if (!desktop::enabled()) return true;
    // One argument to the desktop's handler, no shell: the address cannot become a command.
    return desktop::openAddress(url);
}

void setDesktopHandlerEnabled(bool on) { desktop::setEnabled(on); }

const std::vector<MailForm>& mailForms() { return st().mails; }
const std::vector<StorePage>& storePages() { return st().stores; }
const std::vector<std::string>& openedURLs() { return st().urls; }

// Goes through raw() so that a reset does not install hooks, and removes the views because the
// overlay may still be showing them.
void reset() { clearState(raw(), true); }

}  // namespace engine::native
