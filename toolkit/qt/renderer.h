#pragma once
// Shows a toolkit element tree as real Qt Widgets and keeps it patched in
// place as the tree is rebuilt: a text field keeps its text, cursor,
// selection and focus, a scroll view keeps its position.
//
//   tk::qt::show(tk::App({.home = HomeShell{}}), mainWindow);
#include "toolkit/framework.h"

#include <QImage>
#include <QPointer>
#include <QWidget>
#include <utility>
#include <vector>

class QKeyEvent;

namespace tk::qt {

class Renderer;
class FocusRingView;

// The widget that hosts one element tree. It owns the tree's binding; frames
// are drawn on the clock soon after something asks for one.
class Host : public QWidget {
public:
    explicit Host(WidgetPtr root, rt::Clock& clock = rt::Clock::system(), QWidget* parent = nullptr);
    ~Host() override;

    Binding& binding() { return *binding_; }
    void setRoot(WidgetPtr root);
    // Builds what is dirty and patches the widgets now.
    void drawFrame();
    // From now on, while the window waits for input, loads the app's faces
    // that no text has used yet, one a frame apart (warmNextFont), so the
    // first page that shows one does not wait for its file and tables.
    void warmFontsWhileIdle();
    // The Qt widget that shows an element (null for elements without one).
    QWidget* viewOf(const Element* element) const;

protected:
    void resizeEvent(QResizeEvent* e) override;
    // Hidden (the window minimised or put away), the tree draws no frames and
    // its tickers pause; shown again, both go on.
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    // Keys pressed anywhere in the host go to the binding's focus manager
    // first (Tab, Enter, Escape, the screens' shortcuts), and so do the keys
    // its window gets while no control in it has the focus. Escape goes to
    // the focused control first when that control uses it.
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Qt moves the focus on when a focused control is hidden (its page was
    // covered): it goes to the host instead, never to a control of a page
    // below the top one.
    bool focusNextPrevChild(bool next) override;
    // The host shows nothing of the focus itself (the ring marks it): taking
    // or losing it draws nothing, where Qt's own handlers draw the whole
    // window again.
    void focusInEvent(QFocusEvent*) override {}
    void focusOutEvent(QFocusEvent*) override {}

private:
    void updateWindow();
    // Whether a key sent to `receiver` is the host's: sent to it or to a
    // control in it, or to its window (or a frame around the host) while no
    // other control of that window has the focus.
    bool takesKeysOf(const QWidget* receiver) const;
    // Whether the focused control takes this key itself before the toolkit
    // does (a field drops what is being composed on Escape).
    bool focusUses(const QKeyEvent& key);
    // The control's page is the top one of every navigator around it.
    bool onTopRoute(const QWidget* control) const;
    // After each frame: a control of a page now covered gives the focus to
    // the host and is kept aside; once nothing in the top page has the
    // focus, the last control kept aside whose page is on top again takes
    // it back, with its focus ring when it had one.
    void keepFocusInTopRoute();
    void keepAside(QWidget* control, bool ringed);
    // Tab and Shift+Tab: the next (previous) control of the top route in
    // reading order, wrapping; false when the route has none.
    bool moveFocus(bool forward);
    // Scrolls the areas the control sits in so that it shows (the keyboard
    // moved the focus to it).
    void bringIntoView(QWidget* control);
    // The focus ring: drawn around the focused control when the focus came
    // from the keyboard, and kept on it while it moves.
    void ringAround(QWidget* target);
    void placeRing();
    FocusRingView* ring_ = nullptr;
    QPointer<QWidget> ringTarget_;
    std::unique_ptr<Binding> binding_;
    std::unique_ptr<Renderer> renderer_;
    rt::Clock& clock_;
    rt::Timer frameTimer_;
    rt::Timer fontWarmth_;
    std::pair<quint64, int> lastPointer_{0, 0};  // the last pointer event told (time, type)
    struct KeptFocus {
        QPointer<QWidget> control;
        bool ringed = false;
    };
    std::vector<KeptFocus> keptAside_;  // oldest first
    QPointer<QWidget> lastFocused_;  // the last control in the host that had the focus
    bool lastRinged_ = false;  // whether it had the ring when it lost it
    bool probing_ = false;  // asking the focused control whether it uses a key
};

// The simple entry for the host program: shows `root` filling `parent`.
Host* show(WidgetPtr root, QWidget* parent);

// Draws `root` offscreen at `size` (logical pixels).
QImage renderToImage(WidgetPtr root, QSize size, double devicePixelRatio = 1.0);
bool renderToPng(WidgetPtr root, QSize size, const QString& path, double devicePixelRatio = 1.0);
// Lays `root` out offscreen at `size` and draws only the part under the
// widget keyed `subtree`, at that part's own size, on a transparent ground
// (what its shape leaves out stays clear). A null image when no widget of
// `root` has that key or the part has no size.
QImage renderSubtreeToImage(WidgetPtr root, const Key& subtree, QSize size, double devicePixelRatio = 1.0);
// The same as PNG bytes; empty when there is nothing to draw.
QByteArray renderSubtreeToPng(WidgetPtr root, const Key& subtree, QSize size, double devicePixelRatio = 1.0);

// Registers the app's fonts (assets/brand/fonts) and maps the family names
// the screens use to what the system has where a font is missing. A Host
// registers the faces a first page draws when it is made and the others
// from the frame after the program's first (or at the first warming step).
void installFonts();

// The program's start: the faces a first page draws (see installFonts), with the font database read from the
// program's own configuration (assets/brand/fonts/fonts.conf), which names no
// folder and no rule of the system, so that neither the system's font
// configuration nor its fonts are read on the way to the first frame; the
// program's faces are then the only ones. Call it before anything uses a
// font. The environment of programs started later stays as it was, and a
// configuration the user chose (FONTCONFIG_FILE, FONTCONFIG_PATH,
// FONTCONFIG_SYSROOT) is kept:
// false then, and when the program has no configuration of its own.
bool installOwnFonts();

// Loads the next of the app's faces (installFonts) that has not been loaded
// yet: its file, its shaping tables for the scripts it covers and a glyph
// drawn. False once every face is loaded.
bool warmNextFont();

}  // namespace tk::qt
