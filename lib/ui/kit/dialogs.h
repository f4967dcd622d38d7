#pragma once
// Asking for a confirmation, short messages, and handing links (calls,
// WhatsApp chats, web pages) to the system.
#include "runtime/task.h"
#include "toolkit/controls.h"
#include "toolkit/framework.h"

#include <QString>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

namespace tk {
class Route;
}  // namespace tk

namespace mer {

// A modal question with "Cancel" and `action`; true only when `action` was
// pressed (cancel, a tap outside and the back action all give false).
rt::Task<bool> confirmDialog(tk::BuildContext& context, QString action, QString message);

// "Close without saving?": true when the user chose to drop what was typed.
// Every route whose text fields hold what the user typed asks it before a
// back action (Escape, its barrier, a drag, the back arrow) drops it (the
// kit installs it as the navigator's typed input guard); a search field
// never counts (tk::TextFieldArgs::keepsInput).
rt::Task<bool> askDropTyped(tk::BuildContext& context);

// Holds a form whose typed input the back action would lose (Escape, a tap
// outside its sheet, the sheet's handle dragged down, the back arrow): while
// `typed()` says something was typed, the back action asks first and drops
// the input only when told to; with nothing typed it closes at once. The
// form's own buttons (save, cancel) pop as before.
struct KeepTypedInputArgs {
    std::function<bool()> typed;
    tk::WidgetPtr child;
    tk::Key key;
};
class KeepTypedInput : public tk::StatefulWidget {
public:
    explicit KeepTypedInput(KeepTypedInputArgs a) : tk::StatefulWidget(a.key), args(std::move(a)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
    KeepTypedInputArgs args;
};

// Replaces the snack message shown now (if any) by `message`.
void showSnack(tk::BuildContext& context, const QString& message);
// As showSnack, for a message that belongs to the page of `page` (one about
// to be pushed, say): it goes once that page is gone.
void showSnack(tk::BuildContext& context, const QString& message, std::weak_ptr<tk::Route> page);

// Shares `text` through the platform's share service; where that copies it
// to the clipboard (the desktop), the snack says it was copied and is to be
// pasted. True when it was shared or copied.
rt::Task<bool> shareTextTelling(tk::ContextRef context, QString text);

// Hands `uri` to the application the system chooses for it (only the schemes
// the toolkit lets out). A refused or failed launch shows "This phone could
// not open it." without hiding the message shown now; never throws.
rt::Task<void> openLink(tk::BuildContext& context, QUrl uri);

// "tel:" and the number as given.
QUrl phoneUri(const QString& phone);
// The international number for WhatsApp: digits only (Arabic-Indic and
// Persian digits read as Latin ones), "00" dropped, an Iraqi mobile number
// (7 and nine digits, with or without a leading 0) given 964; none for fewer
// than 7 digits.
std::optional<QString> waNumber(const std::optional<QString>& phone);

// The chat link address of WhatsApp (a setting of the program).
QString whatsappChatBase();
void setWhatsappChatBase(QString base);
// The chat link of a number: the chat address and its digits.
QUrl whatsappUri(const QString& number);
// The chat link of a number with `text` as the prepared message: the query
// "text" form-encoded (letters, digits and - . _ ~ stay, a blank becomes "+",
// every other character is %XX of its UTF-8 bytes).
QUrl whatsappTextUri(const QString& number, const QString& text);
// A text form-encoded for a query: letters, digits and "-._~" stay, a blank
// is "+", every other character %XX of its UTF-8 bytes.
QByteArray formEncoded(const QString& text);
// The chat link with `text` as the prefilled message ("?text=" percent-encoded).
QUrl waUri(const QString& number, const std::optional<QString>& text = std::nullopt);

// Call and WhatsApp buttons for a phone number; nothing when the number has
// fewer than 7 digits.
struct CallRowArgs {
    std::optional<QString> phone;
    std::optional<QString> text;
    tk::Key key;
};
class CallRow : public tk::StatelessWidget {
public:
    explicit CallRow(CallRowArgs a) : tk::StatelessWidget(a.key), args(std::move(a)) {}
    tk::WidgetPtr build(tk::BuildContext& context) const override;
    CallRowArgs args;
};

// The outlined action buttons of fault-code cards.
tk::ButtonStyle codeActionStyle(tk::BuildContext& context);

}  // namespace mer
