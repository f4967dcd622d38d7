// A lazy list given item keys and signatures keeps the rows whose item still
// shows the same when it is built again: a change builds only the rows it
// changed, an inserted item builds only its own row, and a change of a scope
// the rows were made with builds them all.
#include "toolkit/testing/tester.h"

#include <gtest/gtest.h>
#include <map>

using namespace tk::testing;

namespace {

// A row that counts its builds, by the item it shows.
class CountedRow : public tk::StatelessWidget {
public:
    CountedRow(QString item, QString text, std::map<QString, int>* builds) : item(std::move(item)), text(std::move(text)), builds(builds) {}
    tk::WidgetPtr build(tk::BuildContext&) const override {
        ++(*builds)[item];
        return tk::Text(text, {.key = tk::Key(QStringLiteral("text-") + item)});
    }
    QString item, text;
    std::map<QString, int>* builds;
};

struct Item {
    QString id, text;
};

// The items, a row each; the row's text is written with the list's direction.
class Items : public tk::StatefulWidget {
public:
    explicit Items(std::map<QString, int>* builds) : builds(builds) {}
    std::unique_ptr<tk::StateBase> createState() const override;
    std::map<QString, int>* builds;
};

class ItemsState : public tk::State<Items> {
public:
    void initState() override {
        for (int i = 0; i < 500; ++i) items.push_back({QStringLiteral("i%1").arg(i), QStringLiteral("item %1").arg(i)});
    }
    tk::WidgetPtr build(tk::BuildContext&) override {
        auto shown = std::make_shared<const std::vector<Item>>(items);
        auto* builds = widget().builds;
        return tk::ListView::builder({.itemCount = int(shown->size()),
                                      .itemBuilder = [shown, builds](tk::BuildContext& c, int i) -> tk::WidgetPtr {
                                          const Item& item = (*shown)[std::size_t(i)];
                                          const bool rtl = tk::Directionality::of(c) == tk::TextDirection::rtl;
                                          return std::make_shared<CountedRow>(item.id, (rtl ? QStringLiteral("rtl ") : QString()) + item.text, builds);
                                      },
                                      .itemExtent = 40,
                                      .cacheExtent = 0,
                                      .viewportHeight = 400,
                                      .itemKey = [shown](int i) { return tk::Key((*shown)[std::size_t(i)].id); },
                                      .itemSignature = [shown](int i) { return (*shown)[std::size_t(i)].text; }});
    }
    void change(const std::function<void()>& f) { setState(f); }
    std::vector<Item> items;
};

std::unique_ptr<tk::StateBase> Items::createState() const { return std::make_unique<ItemsState>(); }

// Builds the items under a direction the test switches.
class Frame : public tk::StatefulWidget {
public:
    explicit Frame(std::map<QString, int>* builds) : builds(builds) {}
    std::unique_ptr<tk::StateBase> createState() const override;
    std::map<QString, int>* builds;
};

class FrameState : public tk::State<Frame> {
public:
    tk::WidgetPtr build(tk::BuildContext&) override {
        return tk::Directionality({.textDirection = rtl ? tk::TextDirection::rtl : tk::TextDirection::ltr, .child = std::make_shared<Items>(widget().builds)});
    }
    bool rtl = false;
};

std::unique_ptr<tk::StateBase> Frame::createState() const { return std::make_unique<FrameState>(); }

}  // namespace

TEST(LazyListKeep, AChangeBuildsOnlyTheRowsItChanged) {
    std::map<QString, int> builds;
    WidgetTester t;
    t.pumpWidget(std::make_shared<Frame>(&builds));
    auto& items = t.state<ItemsState>(find::byType<Items>());
    ASSERT_EQ(builds.size(), 10u) << "the rows in the 400 px view";
    for (const auto& [id, n] : builds) EXPECT_EQ(n, 1) << id.toStdString();

    // The screen builds again with one item changed: only its row.
    items.change([&] { items.items[3].text = QStringLiteral("item 3, changed"); });
    t.pump();
    EXPECT_EQ(builds[QStringLiteral("i3")], 2);
    EXPECT_EQ(t.text(find::byKey("text-i3")), QStringLiteral("item 3, changed"));
    for (const char* same : {"i0", "i2", "i4", "i9"}) EXPECT_EQ(builds[QString::fromLatin1(same)], 1) << same;

    // An item put on top builds its row; the others move down as they are,
    // and the one pushed out of the view goes.
    items.change([&] { items.items.insert(items.items.begin(), Item{QStringLiteral("new"), QStringLiteral("new item")}); });
    t.pump();
    EXPECT_EQ(builds[QStringLiteral("new")], 1);
    EXPECT_EQ(t.text(find::byKey("text-new")), QStringLiteral("new item"));
    for (const char* same : {"i0", "i4", "i8"}) EXPECT_EQ(builds[QString::fromLatin1(same)], 1) << same;
    EXPECT_FALSE(t.exists(find::byKey("text-i9")));

    // Scrolled: a row that comes into view is built with its own item.
    t.scroll(find::byType<tk::LazyListViewport>(), 40 * 100);
    t.pump();
    EXPECT_EQ(t.text(find::byKey("text-i105")), QStringLiteral("item 105"));

    // The direction the rows were written with changes: every row again.
    const int before = builds[QStringLiteral("i105")];
    auto& frame = t.state<FrameState>(find::byType<Frame>());
    frame.setState([&] { frame.rtl = true; });
    t.pump();
    EXPECT_EQ(builds[QStringLiteral("i105")], before + 1);
    EXPECT_EQ(t.text(find::byKey("text-i105")), QStringLiteral("rtl item 105"));
}
