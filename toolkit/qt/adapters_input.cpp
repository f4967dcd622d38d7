// Taps, the modal barrier and text fields.
#include "toolkit/qt/render_node.h"

#include <QFocusEvent>
#include <QGuiApplication>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QResizeEvent>
#include <QShowEvent>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>

namespace tk::qt::renderer_impl {

class GestureAdapter : public ContainerAdapter {
public:
    QWidget* create(Renderer& r, Element& e) override {
        auto* w = new TapView(r.clock());
        w->link(e);
        auto* l = setQuietLayout(w, new QVBoxLayout());
        l->setContentsMargins(0, 0, 0, 0);
        return w;
    }
    void update(Renderer& r, Element& e, Node& n, bool childrenChanged) override {
        ContainerAdapter::update(r, e, n, childrenChanged);
        const auto& g = static_cast<const GestureDetector&>(e.widget());
        n.view->setCursor(g.args.onTap ? Qt::PointingHandCursor : Qt::ArrowCursor);
        n.view->setFocusPolicy(g.args.onTap ? Qt::TabFocus : Qt::NoFocus);
    }
};

class BarrierAdapter : public Adapter {
public:
    QWidget* create(Renderer&, Element& e) override {
        auto* b = new BarrierView();
        b->link(e);
        return b;
    }
    void update(Renderer&, Element& e, Node& n, bool) override {
        const auto& m = static_cast<const ModalBarrier&>(e.widget());
        auto* b = static_cast<BarrierView*>(n.view.data());
        b->color = toQColor(m.args.color);
        if (b->accessibleName() != m.args.semanticsLabel) b->setAccessibleName(m.args.semanticsLabel);
        b->update();
    }
};

// What both editors of a text field share: the element, the controller and
// the focus node they follow, and taking focus into the focus node.
// Editor supplies pullFromController() and pullFocus().
template <typename Editor, typename QtEdit>
class BoundEdit : public QtEdit, public ElementLink {
public:
    std::shared_ptr<TextEditingController> controller;
    std::shared_ptr<FocusNode> focus;
    ListenerId controllerId = 0, focusId = 0;
    bool applying = false;

    ~BoundEdit() override { detach(); }
    void unlink() override {
        ElementLink::unlink();
        detach();
    }
    void detach() {
        if (controller) controller->removeListener(controllerId);
        if (focus) focus->removeListener(focusId);
        controller.reset();
        focus.reset();
    }
    void attach(const std::shared_ptr<TextEditingController>& c, const std::shared_ptr<FocusNode>& f) {
        if (c == controller && f == focus) return;
        detach();
        controller = c;
        focus = f;
        auto* self = static_cast<Editor*>(this);
        if (controller) controllerId = controller->addListener([self] { self->pullFromController(); });
        if (focus) focusId = focus->addListener([self] { self->pullFocus(); });
        self->pullFromController();
        // A node that took the focus before this view was made (a field that
        // asks for it as its page opens) gives it to the view now.
        if (focus && focus->hasFocus()) self->pullFocus();
    }

protected:
    // A view shown only after its node took the focus takes it when shown.
    void showEvent(QShowEvent* e) override {
        QtEdit::showEvent(e);
        if (focus && focus->hasFocus() && !this->hasFocus()) static_cast<Editor*>(this)->pullFocus();
    }
    void focusInEvent(QFocusEvent* e) override {
        QtEdit::focusInEvent(e);
        if (focus && !focus->hasFocus()) focus->requestFocus();
    }
    // The focus gone to another control (Tab to the send button), the node
    // lets it go too, and the field no longer draws itself focused.
    void focusOutEvent(QFocusEvent* e) override {
        QtEdit::focusOutEvent(e);
        if (focus && focus->hasFocus() && e->reason() != Qt::PopupFocusReason && e->reason() != Qt::ActiveWindowFocusReason)
            focus->unfocus();
    }
    // While the input method composes (its text shown but not yet typed in),
    // Escape is the field's: it drops what is being composed, and only the
    // next Escape goes back.
    bool event(QEvent* e) override {
        if (e->type() == QEvent::ShortcutOverride && composing_ && isDropKey(*static_cast<QKeyEvent*>(e))) {
            e->accept();
            return true;
        }
        return QtEdit::event(e);
    }
    void inputMethodEvent(QInputMethodEvent* e) override {
        QtEdit::inputMethodEvent(e);
        composing_ = !e->preeditString().isEmpty();
    }
    void keyPressEvent(QKeyEvent* e) override {
        if (!composing_ || !isDropKey(*e)) {
            QtEdit::keyPressEvent(e);
            return;
        }
        QInputMethodEvent drop;  // nothing composed, nothing typed
        QtEdit::inputMethodEvent(&drop);
        composing_ = false;
        if (QInputMethod* im = QGuiApplication::inputMethod()) im->reset();
        e->accept();
    }

private:
    static bool isDropKey(const QKeyEvent& k) {
        return k.key() == Qt::Key_Escape && (k.modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    }
    bool composing_ = false;
};

// The line edit of a text field: follows the controller and the focus node
// both ways and sends the user's edits through the formatters.
class LineEdit : public BoundEdit<LineEdit, QLineEdit> {
public:
    void pullFromController() {
        if (!controller || applying) return;
        applying = true;
        const TextEditingValue& v = controller->value();
        if (text() != v.text) setText(v.text);
        if (v.selection.isValid()) {
            if (v.selection.isCollapsed()) {
                if (cursorPosition() != v.selection.extentOffset) setCursorPosition(v.selection.extentOffset);
            } else if (selectionStart() != v.selection.start() || selectionLength() != v.selection.end() - v.selection.start()) {
                setSelection(v.selection.baseOffset, v.selection.extentOffset - v.selection.baseOffset);
            }
        }
        applying = false;
    }
    void pullFocus() {
        if (focus && focus->hasFocus() && !hasFocus()) setFocus(Qt::OtherFocusReason);
        if (focus && !focus->hasFocus() && hasFocus()) clearFocus();
    }
    TextEditingValue currentValue() const {
        TextSelection s = TextSelection::collapsed(cursorPosition());
        if (hasSelectedText()) {
            const int start = selectionStart(), end = start + int(selectedText().size());
            s = cursorPosition() == start ? TextSelection{end, start} : TextSelection{start, end};
        }
        return {text(), s};
    }
};

// The multi-line form of a text field (maxLines other than 1). With a
// least number of lines it is that many lines high at first and grows with
// the lines its text takes at its width (wrapped lines too) up to maxLines,
// then scrolls; without one it is maxLines high (three lines when unlimited).
class PlainEdit : public BoundEdit<PlainEdit, QPlainTextEdit> {
public:
    int minLines = 0, maxLines = 0;  // 0: no least / no limit

    void setLines(int least, int most) {
        most = std::max(0, most);
        least = std::max(0, least);
        if (most > 0) least = std::min(least, most);
        if (least == minLines && most == maxLines) return;
        minLines = least;
        maxLines = most;
        if (minLines > 0 && !following_) {
            following_ = true;
            QObject::connect(document(), &QTextDocument::contentsChanged, this, [this] {
                counted_.reset();
                if (minLines > 0) follow();
            });
        }
        updateGeometry();
    }

    void pullFromController() {
        if (!controller || applying) return;
        applying = true;
        const TextEditingValue& v = controller->value();
        if (toPlainText() != v.text) setPlainText(v.text);
        if (v.selection.isValid()) {
            QTextCursor cur = textCursor();
            cur.setPosition(std::min<int>(v.selection.baseOffset, int(v.text.size())));
            cur.setPosition(std::min<int>(v.selection.extentOffset, int(v.text.size())), QTextCursor::KeepAnchor);
            setTextCursor(cur);
        }
        applying = false;
    }
    TextEditingValue currentValue() const {
        const QTextCursor cur = textCursor();
        return {toPlainText(), {cur.anchor(), cur.position()}};
    }
    QSize sizeHint() const override {
        return QSize(QPlainTextEdit::sizeHint().width(), heightOf(minLines > 0 ? linesAt(width()) : 0));
    }
    bool hasHeightForWidth() const override { return minLines > 0; }
    int heightForWidth(int w) const override { return heightOf(linesAt(w)); }

    void pullFocus() {
        if (focus && focus->hasFocus() && !hasFocus()) setFocus(Qt::OtherFocusReason);
        if (focus && !focus->hasFocus() && hasFocus()) clearFocus();
    }

protected:
    void changeEvent(QEvent* e) override {
        if (e->type() == QEvent::FontChange) counted_.reset();
        QPlainTextEdit::changeEvent(e);
    }
    void resizeEvent(QResizeEvent* e) override {
        QPlainTextEdit::resizeEvent(e);
        if (minLines > 0) shown_ = linesShown(linesAt(width()));
    }

private:
    // How many lines high a field is whose text takes this many lines.
    int linesShown(int textLines) const {
        if (minLines <= 0) return maxLines > 0 ? maxLines : 3;
        const int lines = std::max(minLines, textLines);
        return maxLines > 0 ? std::min(lines, maxLines) : lines;
    }
    int heightOf(int textLines) const {
        return fontMetrics().lineSpacing() * linesShown(textLines) + 2 * int(document()->documentMargin()) + 4;
    }
    // An edit that makes the field taller or shorter asks for a new layout.
    void follow() {
        const int lines = linesShown(linesAt(width()));
        if (lines == shown_) return;
        shown_ = lines;
        updateGeometry();
    }
    // How many lines the text takes in a field this wide, wrapped as the
    // editor wraps it. Kept for the last width and text.
    int linesAt(int w) const {
        if (counted_ && counted_->width == w && counted_->revision == document()->revision()) return counted_->lines;
        const QTextDocument* doc = document();
        const double room = std::max(1.0, w - 2.0 * frameWidth() - 2 * doc->documentMargin() - cursorWidth());
        int n = 0;
        for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
            QTextLayout layout(b.text(), doc->defaultFont());
            layout.setTextOption(doc->defaultTextOption());
            layout.beginLayout();
            int here = 0;
            for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
                line.setLineWidth(room);
                ++here;
            }
            layout.endLayout();
            n += std::max(1, here);
        }
        counted_ = Counted{w, doc->revision(), std::max(1, n)};
        return counted_->lines;
    }
    struct Counted {
        int width = 0, revision = 0, lines = 0;
    };
    mutable std::optional<Counted> counted_;
    int shown_ = -1;  // how many lines high the field is at its width
    bool following_ = false;
};

class EditableAdapter : public Adapter {
public:
    // The one-line field only: the text, its undo steps and the selection
    // are cleared before it shows another field's controller.
    bool reusable(const Element& e) const override { return static_cast<const EditableText&>(e.widget()).args.maxLines == 1; }
    void adopt(Element&, QWidget* view) override {
        if (auto* le = dynamic_cast<LineEdit*>(view)) {
            le->detach();
            le->setText(QString());  // also forgets what undo would bring back
            le->setModified(false);
        }
    }
    static QWidget* createPlain(Element& e) {
        auto* pe = new PlainEdit();
        pe->link(e);
        pe->setFrameShape(QFrame::NoFrame);
        pe->viewport()->setAutoFillBackground(false);
        QObject::connect(pe, &QPlainTextEdit::textChanged, pe, [pe] {
            if (!pe->element() || pe->applying) return;
            static_cast<const EditableText&>(pe->element()->widget()).userEdited(*pe->element(), pe->currentValue());
            pe->pullFromController();
        });
        QObject::connect(pe, &QPlainTextEdit::cursorPositionChanged, pe, [pe] {
            if (!pe->element() || pe->applying || !pe->controller) return;
            pe->applying = true;
            pe->controller->setSelection(pe->currentValue().selection);
            pe->applying = false;
        });
        return pe;
    }
    QWidget* create(Renderer&, Element& e) override {
        if (static_cast<const EditableText&>(e.widget()).args.maxLines != 1) return createPlain(e);
        auto* le = new LineEdit();
        le->link(e);
        le->setFrame(false);
        le->setAttribute(Qt::WA_MacShowFocusRect, false);
        QObject::connect(le, &QLineEdit::textEdited, le, [le](const QString&) {
            if (!le->element() || le->applying) return;
            const auto& w = static_cast<const EditableText&>(le->element()->widget());
            w.userEdited(*le->element(), le->currentValue());
            le->pullFromController();  // a formatter may have changed what was typed
        });
        QObject::connect(le, &QLineEdit::selectionChanged, le, [le] {
            if (!le->element() || le->applying || !le->controller) return;
            le->applying = true;
            le->controller->setSelection(le->currentValue().selection);
            le->applying = false;
        });
        QObject::connect(le, &QLineEdit::cursorPositionChanged, le, [le](int, int) {
            if (!le->element() || le->applying || !le->controller || le->hasSelectedText()) return;
            le->applying = true;
            le->controller->setSelection(TextSelection::collapsed(le->cursorPosition()));
            le->applying = false;
        });
        return le;
    }
    void updatePlain(Element& e, PlainEdit* pe) {
        const auto& a = static_cast<const EditableText&>(e.widget()).args;
        const TextDirection d = a.textDirection.value_or(dirOf(e));
        pe->setLayoutDirection(qtDir(d));
        // The text's lines start at the side the field reads from (the
        // document would set them all against the left).
        QTextOption option = pe->document()->defaultTextOption();
        const TextAlign al = resolveTextAlign(a.textAlign, d);
        const Qt::Alignment align = (al == TextAlign::right ? Qt::AlignRight : al == TextAlign::center ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignAbsolute;
        if (option.textDirection() != qtDir(d) || option.alignment() != align) {
            option.setTextDirection(qtDir(d));
            option.setAlignment(align);
            pe->document()->setDefaultTextOption(option);
        }
        pe->setFont(fontFor(a.style, TextScale::of(e)));
        QPalette pal = pe->palette();
        pal.setColor(QPalette::Text, toQColor(a.style.color.value_or(colors::black)));
        pal.setColor(QPalette::Base, Qt::transparent);
        // The hint in the theme's hint colour: the window's default would be
        // black at half strength, lost on a dark field.
        pal.setColor(QPalette::PlaceholderText, toQColor(Theme::of(e).colorScheme.onSurfaceVariant));
        pe->setPalette(pal);
        pe->setReadOnly(a.readOnly);
        pe->setEnabled(a.enabled);
        pe->setPlaceholderText(a.decoration.hintText);
        pe->setLines(a.minLines, a.maxLines);
        pe->attach(a.controller, a.focusNode);
    }
    void update(Renderer&, Element& e, Node& n, bool) override {
        if (auto* pe = dynamic_cast<PlainEdit*>(n.view.data())) return updatePlain(e, pe);
        const auto& a = static_cast<const EditableText&>(e.widget()).args;
        auto* le = static_cast<LineEdit*>(n.view.data());
        const TextDirection d = a.textDirection.value_or(dirOf(e));
        le->setLayoutDirection(qtDir(d));
        le->setFont(fontFor(a.style, TextScale::of(e)));
        QPalette pal = le->palette();
        pal.setColor(QPalette::Text, toQColor(a.style.color.value_or(colors::black)));
        pal.setColor(QPalette::Base, Qt::transparent);
        // The hint in the theme's hint colour: the window's default would be
        // black at half strength, lost on a dark field.
        pal.setColor(QPalette::PlaceholderText, toQColor(Theme::of(e).colorScheme.onSurfaceVariant));
        le->setPalette(pal);
        const TextAlign al = resolveTextAlign(a.textAlign, d);
        le->setAlignment((al == TextAlign::right ? Qt::AlignRight : al == TextAlign::center ? Qt::AlignHCenter : Qt::AlignLeft) |
                         Qt::AlignAbsolute | Qt::AlignVCenter);
        le->setEchoMode(a.obscureText ? QLineEdit::Password : QLineEdit::Normal);
        le->setReadOnly(a.readOnly);
        le->setEnabled(a.enabled);
        le->setPlaceholderText(a.decoration.hintText);
        Qt::InputMethodHints hints = Qt::ImhNone;
        switch (a.keyboardType) {
        case TextInputType::number:
            hints = Qt::ImhDigitsOnly;
            break;
        case TextInputType::numberDecimal:
            hints = Qt::ImhFormattedNumbersOnly;
            break;
        case TextInputType::phone:
            hints = Qt::ImhDialableCharactersOnly;
            break;
        case TextInputType::emailAddress:
            hints = Qt::ImhEmailCharactersOnly;
            break;
        case TextInputType::url:
            hints = Qt::ImhUrlCharactersOnly;
            break;
        default:
            break;
        }
        if (!a.autocorrect || !a.enableSuggestions) hints |= Qt::ImhNoPredictiveText;
        if (a.obscureText) hints |= Qt::ImhSensitiveData | Qt::ImhNoPredictiveText;
        le->setInputMethodHints(hints);
        le->attach(a.controller, a.focusNode);
    }
};

void addInputAdapters(AdapterTable& t) {
    t[std::type_index(typeid(GestureDetector))].reset(new GestureAdapter);
    t[std::type_index(typeid(ModalBarrier))].reset(new BarrierAdapter);
    t[std::type_index(typeid(EditableText))].reset(new EditableAdapter);
}

}  // namespace tk::qt::renderer_impl
