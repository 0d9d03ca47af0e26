// The system's own UI, drawn in-app on the runtime's overlay layer: alerts, text
// fields, the activity indicator; status bar and badge kept as state. The e-mail
// form, the store page and opening an address are recorded (readable by tests)
// and, in a window, handed to the desktop's handler (engine/desktop.h).
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/display.h"
#include "engine/files.h"

namespace engine::native {

// The platform's own fonts: the system font and its bold face.
inline constexpr const char* systemFont = "DejaVu Sans";
inline constexpr const char* systemFontBold = "DejaVu Sans Bold";

// ---- Alerts
// Shows an alert with up to three buttons; onComplete gets the 1-based index of the
// button tapped, or 0 when the alert was cancelled. Returns the alert's id.
int showAlert(const std::string& title, const std::string& message,
              std::vector<std::string> buttons, std::function<void(int index)> onComplete = {});
// Closes an open alert; its callback gets 0.
void cancelAlert(int id);
bool alertOpen();
struct AlertRecord {
    int id = 0;
    std::string title, message;
    std::vector<std::string> buttons;
    bool open = true;
    int answer = -1;  // index given to the callback; -1 while open
};
const std::vector<AlertRecord>& alerts();  // every alert of this run, oldest first
// Display names of the drawn parts: "nativeAlert", "alertButton1".."alertButton3".

// ---- Text fields
enum class InputType { Default, Number, Decimal, Phone, Url, Email, NoEmoji };
InputType inputTypeFromName(const std::string& name);  // "number", "decimal", "phone", ...

struct TextInputEvent {
    std::string phase;  // "began", "editing", "submitted", "ended"
    std::string text;   // the field's text now
    std::string oldText, newCharacters;
    int startPosition = 0;  // characters before the change (editing)
    class TextField* target = nullptr;
};

class TextField : public Group {
  public:
    TextField(double w, double h, bool multiline);
    ~TextField() override;
    const std::string& text() const { return text_; }
    void setText(const std::string& t);  // no event
    std::string placeholder;
    bool isSecure = false;
    bool isEditable = true;
    InputType inputType = InputType::Default;
    bool multiline() const { return multiline_; }
    double fontSize = 20;
    void setListener(std::function<void(const TextInputEvent&)> fn) { listener_ = std::move(fn); }
    bool hasFocus() const;
    // Draws the current text (called on each change).
    void refresh();
    const char* typeName() const override { return "textField"; }

    // The keyboard's input, for the focused field.
    void insert(const std::string& utf8);
    void backspace();
    void submit();
    void emit(const std::string& phase, const std::string& oldText = {},
              const std::string& added = {}, int start = 0);

  private:
    std::string text_;
    bool multiline_;
    double w_, h_;
    std::shared_ptr<Rect> back_;
    std::shared_ptr<Text> label_;
    std::shared_ptr<Rect> caret_;
    std::function<void(const TextInputEvent&)> listener_;
};

// Single-line field and multi-line box, centred at x, y, on the overlay layer.
std::shared_ptr<TextField> newTextField(double x, double y, double w, double h);
std::shared_ptr<TextField> newTextBox(double x, double y, double w, double h);
// Focus (the keyboard): the field gets "began", the one losing it "ended". Null: none.
void setKeyboardFocus(TextField* field);
TextField* keyboardFocus();
// Keyboard input to the focused field: text (SDL text input, or tests), and the keys
// "backspace", "return"/"enter" (submits a single-line field, a new line in a box),
// "tab". Returns whether a field took it.
bool typeText(const std::string& utf8);
bool pressKey(const std::string& keyName);

// ---- Activity indicator (drawn on the overlay; it takes every touch while shown)
void setActivityIndicator(bool on);
bool activityIndicatorVisible();

// ---- State kept for the app
void setStatusBar(const std::string& mode);  // "hidden", "default", "translucent", "dark"
const std::string& statusBar();
void setApplicationBadge(int n);
int applicationBadge();

// ---- Recorded requests
struct MailAttachment {
    std::string filename;
    BaseDir baseDir = BaseDir::Documents;
    std::string type;  // "image/png", ...
};
struct MailForm {
    std::vector<std::string> to, cc, bcc;
    std::string subject, body;
    bool isBodyHtml = false;
    std::vector<MailAttachment> attachments;
};
struct StorePage {
    std::string iOSAppId, androidAppPackageName;
    std::vector<std::string> supportedAndroidStores;
    // The product's web page, which the desktop opens in place of a store.
    std::string webPage;
};
// Which popups this desktop offers: "mail" and "appStore" when addresses can be
// opened (always in headless runs and tests, where they are recorded).
bool canShowPopup(const std::string& name);
// Recorded; in a window, the form as a mailto: address (mailtoAddress) to the
// e-mail program. True when a handler took it (headless: always).
bool showMailForm(const MailForm& form);
// Recorded; the page's web address opened in the browser. False when the page
// has no web address or, in a window, no handler took it.
bool showStorePage(const StorePage& page);
// Records the address; when the desktop handler is on (the app outside tests), an
// http, https or mailto address is handed to the desktop's opener as one
// argument, no shell. False for an empty address, another scheme, or an address
// no handler took.
bool openURL(const std::string& url);
void setDesktopHandlerEnabled(bool on);

// The mailto: address of a form (RFC 6068): the recipients, cc, bcc, subject and
// body percent-encoded as UTF-8, line breaks as CRLF. A mailto: address cannot
// carry files: each attachment is named in the body with its full path. The
// address is kept within kMailtoMaxBytes by shortening the body (the attachment
// lines stay); nothing when even the rest does not fit. Recipients that are not
// plain addresses are left out. 2000 bytes: what every desktop mail handler and
// web mail takes whole (some cut longer addresses near 2 KB); the system's limit
// for one program argument (128 KiB) is far above it.
inline constexpr size_t kMailtoMaxBytes = 2000;
std::optional<std::string> mailtoAddress(const MailForm& form, size_t maxBytes = kMailtoMaxBytes);

const std::vector<MailForm>& mailForms();
const std::vector<StorePage>& storePages();
const std::vector<std::string>& openedURLs();

// Closes alerts, fields and the indicator and forgets the records (tests, shutdown).
void reset();

}  // namespace engine::native
