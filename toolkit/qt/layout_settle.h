#pragma once
// Lays a frame's changes out in one pass, from the top down.
//
// Qt lays a change out from the bottom up, one level per turn of the event
// loop: the layout of the view that changed runs first, at the size its view
// has now, then tells its parent, whose layout runs at the next turn and may
// give the view another size, and so on up. Every level places its children
// at a size they do not keep, and the window may be painted between two
// levels. After a frame, the host settles instead: it takes the layout
// requests the frame left, marks every layout above them as out of date,
// then runs them from the outermost in, so each view gets its final
// geometry once and a view whose geometry did not change is neither resized
// nor repainted.
#include <QPointer>
#include <QWidget>
#include <utility>
#include <vector>

namespace tk::qt {

class LayoutSettle {
public:
    // Settles what changes below `root` while this object lives on the
    // current thread (one at a time; an inner one leaves it to the outer).
    explicit LayoutSettle(QWidget* root);
    ~LayoutSettle();
    LayoutSettle(const LayoutSettle&) = delete;
    LayoutSettle& operator=(const LayoutSettle&) = delete;

    // Lays out every layout below the root that waits for a pass.
    void run();

    // The settle running on this thread for a view, or null.
    static LayoutSettle* covering(const QWidget* view);
    // A view whose layout was left unrun (a new view shown in a parent on
    // screen): the settle runs it once the parent has given it its size.
    void defer(QWidget* view) { waiting_.emplace_back(view); }
    // The views waiting for this pass, taken to wait for a later one (the
    // next frame's, when this frame leaves its pass to that one).
    std::vector<QPointer<QWidget>> putOff() { return std::exchange(waiting_, {}); }

private:
    QPointer<QWidget> root_;
    LayoutSettle* outer_ = nullptr;
    std::vector<QPointer<QWidget>> waiting_;
};

}  // namespace tk::qt
