// The gallery: every control of the toolkit's second half drawn in English
// and in Arabic to PNG files in this test's build folder (gallery-*.png), to
// be looked at. Each page also checks that it drew something.
#include "toolkit/testing/pixels.h"

#include <QCoreApplication>
#include <QDir>
#include <cmath>
#include <gtest/gtest.h>

namespace {

// Builds a widget tree for a page in one language, renders it at a fixed size, saves the picture
// and counts sampled colours to catch a blank page. The language reaches the page builder as a
// small value that chooses between the English and Arabic texts, while the renderer is given the
// locale separately; both are set from the same flag so that texts and layout direction agree.
// Each test joins one page builder with a file name and a size.
struct Lang {
    bool ar;
    QString tr(const char* en, const char* arText) const { return QString::fromUtf8(ar ? arText : en); }
};

// The minimum main axis size keeps a section as tall as its title and body, so that sections can
// be stacked in a page's column.
tk::WidgetPtr section(const QString& title, tk::WidgetPtr body) {
    return tk::Padding({.padding = tk::EdgeInsets::symmetric(12, 6),
                        .child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                             .mainAxisSize = tk::MainAxisSize::min,
                                             .children = {tk::Text(title, {.style = {.fontSize = 13, .fontWeight = 700, .color = 0xFF5F6272}}),
                                                          tk::SizedBox({.height = 6}), body}})});
}

// Paints in layers, each over the last: shadow, card, glow, three rising lines, then the ring. The
// accent colours the glow, the lines and the ring's halo; reveal, from 0 to 1, sets how much of
// each line is drawn.
class GlowCard : public tk::CustomPainter {
public:
    GlowCard(tk::Color accent, double reveal) : accent(accent), reveal(reveal) {}
    void paint(tk::Canvas& c, tk::Size s) const override {
        const QRectF box(0, 0, s.width, s.height);
        // The radii are named by start and end, so the outline needs the canvas direction to place
        // them. The inset of 4 on each side leaves room for the shadow inside the painted box.
        const tk::Path outline = tk::ShapeBorder::rounded(tk::Radii{.topStart = 22, .topEnd = 6, .bottomStart = 6, .bottomEnd = 22})
                                     .outerPath(box.adjusted(4, 4, -4, -4), c.direction());
        // The shadow comes before the fill, which then covers the part of it lying under the card.
        c.drawShadow(outline, 0x40000000, 4, 0, 2);
        tk::Paint fill;
        fill.gradient = tk::Gradient::linear(tk::Alignment::topStart(), tk::Alignment::bottomEnd(), {0xFF23273B, 0xFF3A3F5C});
        c.drawPath(outline, fill);
        // The clip holds until the restore below. It cuts the glow, painted as a full rectangle,
        // and the lines, which start and end 2% outside the width, to the card's outline; the ring
        // is drawn after it is lifted.
        c.save();
        c.clipPath(outline);
        // The three colours pair with the three stops: alpha falls from 64 at the centre through
        // 20 at 0.45 to 0 at the edge. Both lists have to keep the same length.
        tk::Gradient glow = tk::Gradient::radial(tk::Alignment{0, -1.15}, 1.05, {accent.withAlpha(64), accent.withAlpha(20), accent.withAlpha(0)}, {0, 0.45, 1});
        tk::Paint g;
        g.gradient = glow;
        c.drawRect(box, g);
        for (int i = 0; i < 3; ++i) {
            // The base height b moves down by 12% of the height per line: at a height of 140 it is
            // 72.8, 89.6 and 106.4.
            const double h = s.height, w = s.width, b = (0.52 + 0.12 * i) * h;
            tk::Path p = tk::Path().moveTo(-0.02 * w, b + 0.16 * h).cubicTo(0.2 * w, b + 0.16 * h, 0.26 * w, b - 0.2 * h, 0.52 * w, b - 0.2 * h)
                             .cubicTo(0.74 * w, b - 0.2 * h, 0.8 * w, b - 0.34 * h, 1.02 * w, b - 0.34 * h);
            // Each line lags the one before by 0.15. At reveal 0.8 the lengths are 1.04, cut to 1,
            // then 0.89 and 0.74. The factor 1.3 lets the last line finish exactly at reveal 1
            // (1.3 - 0.3), and the clamp also catches early negatives, such as 0.13 - 0.3 at
            // reveal 0.1.
            c.drawPath(p.trimmed(std::clamp(1.3 * reveal - 0.15 * i, 0.0, 1.0)), tk::Paint::stroke(accent.withAlpha(40), 0.05 * h));
        }
        c.restore();
        // The ring is stroked twice along the same arc: first wide and blurred in the accent, then
        // narrow and sharp in white. In the other order the halo would lie over the white line.
        tk::Paint ring = tk::Paint::stroke(accent, 6, tk::StrokeCap::round);
        ring.blurSigma = 3;
        // The centre stays 40 from the end edge: the right one in English, the left one in Arabic.
        const double cx = c.direction() == tk::TextDirection::rtl ? 40 : s.width - 40;
        // The sweep is 0.7 of a full turn, 252 degrees.
        c.drawPath(tk::Path().arcTo(QRectF(cx - 22, s.height / 2 - 22, 44, 44), -M_PI / 2, 2 * M_PI * 0.7, true), ring);
        c.drawPath(tk::Path().arcTo(QRectF(cx - 22, s.height / 2 - 22, 44, 44), -M_PI / 2, 2 * M_PI * 0.7, true),
                   tk::Paint::stroke(0xFFFFFFFF, 3, tk::StrokeCap::round));
    }
    tk::Color accent;
    double reveal;
};

// The callbacks do nothing, since the page is rendered without input. The chip labelled Disabled
// is given no callback at all, unlike the other chips.
tk::WidgetPtr controlsPage(const Lang& l) {
    // The 3 has to match the number of tabs listed in the tab bar below.
    auto tabs = std::make_shared<tk::TabController>(3, 1);
    // The scroll view lets the column grow taller than the picture; content past the bottom edge
    // does not appear in the saved file.
    return tk::SingleChildScrollView({.child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch, .mainAxisSize = tk::MainAxisSize::min, .children = {
        section(l.tr("Chips", "الرقائق"),
                tk::Wrap({.spacing = 8, .runSpacing = 8, .children = {
                              tk::ChoiceChip({.label = l.tr("Daily", "يومي"), .selected = true, .onSelected = [](bool) {}}),
                              tk::ChoiceChip({.label = l.tr("Weekly", "أسبوعي"), .onSelected = [](bool) {}}),
                              tk::FilterChip({.label = l.tr("Open now", "مفتوح الآن"), .selected = true, .onSelected = [](bool) {}}),
                              tk::FilterChip({.label = l.tr("Disabled", "معطل")}),
                          }})),
        section(l.tr("Segmented button", "أزرار مقسمة"),
                tk::SegmentedButton<int>({.segments = {{0, l.tr("Kilometres", "كيلومتر")}, {1, l.tr("Miles", "ميل")}, {2, l.tr("Hours", "ساعات")}},
                                          .selected = {0}, .onSelectionChanged = [](const std::set<int>&) {}})),
        section(l.tr("Slider", "شريط التمرير"),
                tk::Slider({.value = 30, .max = 100, .divisions = 10, .onChanged = [](double) {},
                            .valueText = [](double v) { return QStringLiteral("%1%").arg(v); }})),
        section(l.tr("Drop-down", "قائمة منسدلة"),
                tk::DropdownField<int>({.items = {{0, l.tr("Petrol", "بنزين")}, {1, l.tr("Diesel", "ديزل")}}, .value = 1,
                                        .onChanged = [](const int&) {}, .label = l.tr("Fuel", "الوقود")})),
        section(l.tr("Search", "بحث"), tk::SearchField({})),
        section(l.tr("Tabs", "تبويبات"),
                tk::TabBar({.controller = tabs, .tabs = {{l.tr("Cars", "السيارات")}, {l.tr("Trips", "الرحلات")}, {l.tr("Costs", "التكاليف")}}})),
        section(l.tr("Tiles", "البلاطات"),
                tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch, .mainAxisSize = tk::MainAxisSize::min, .children = {
                                tk::SelectableTile({.title = tk::Text(l.tr("Main workshop", "الورشة الرئيسية")), .selected = true, .onChanged = [](bool) {}}),
                                tk::ExpansionTile({.title = tk::Text(l.tr("More details", "تفاصيل أكثر")), .children = {tk::Text(l.tr("Inside", "في الداخل"))},
                                                   .initiallyExpanded = true}),
                            }})),
        section(l.tr("Grid", "الشبكة"),
                tk::Grid({.minTileWidth = 110, .children = {
                              tk::Card({.child = tk::Padding({.padding = tk::EdgeInsets::all(8), .child = tk::Text(l.tr("Tyres", "الإطارات"))})}),
                              tk::Card({.child = tk::Padding({.padding = tk::EdgeInsets::all(8), .child = tk::Text(l.tr("Brakes and discs, front and rear", "المكابح والأقراص الأمامية والخلفية"))})}),
                              tk::Card({.child = tk::Padding({.padding = tk::EdgeInsets::all(8), .child = tk::Text(l.tr("Oil", "الزيت"))})}),
                              tk::Card({.child = tk::Padding({.padding = tk::EdgeInsets::all(8), .child = tk::Text(l.tr("Battery", "البطارية"))})}),
                          }})),
        tk::NavigationBar({.destinations = {{tk::Icon(tk::IconData{0xE88A}), {}, l.tr("Home", "الرئيسية")},
                                            {tk::Icon(tk::IconData{0xE531}), {}, l.tr("Garage", "المرآب"), QStringLiteral("3")},
                                            {tk::Icon(tk::IconData{0xE8B8}), {}, l.tr("Settings", "الإعدادات"), QString()}},
                           .selectedIndex = 0, .onDestinationSelected = [](int) {}}),
    }})});
}

tk::WidgetPtr paintPage(const Lang& l) {
    // The size and the shadow are the same for each sample, so only outline and colour differ
    // between them.
    auto shape = [](tk::ShapeBorder s, tk::Color c) {
        return tk::SizedBox({.width = 70, .height = 50, .child = tk::ShapedBox({.shape = s, .color = c, .shadows = {tk::BoxShadow{}}})});
    };
    // The fill is currentColor, so the triangle takes the colour passed with the picture below.
    // The text is converted with fromLatin1 and so has to stay within Latin-1.
    const QByteArray svg = "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 24 24'><path fill='currentColor' d='M12 2 L22 20 H2 Z'/></svg>";
    return tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch, .children = {
        section(l.tr("Custom painted card", "بطاقة مرسومة"),
                tk::CustomPaint({.painter = std::make_shared<GlowCard>(0xFF8F7CFF, 0.8), .height = 140,
                                 .child = tk::Padding({.padding = tk::EdgeInsetsDirectional{.start = 24, .top = 24},
                                                       .child = tk::Text(l.tr("Oil change in 1,200 km", "تغيير الزيت بعد ١٬٢٠٠ كم"),
                                                                         {.style = {.fontSize = 18, .fontWeight = 600, .color = 0xFFFFFFFF}})})})),
        section(l.tr("Shapes", "الأشكال"),
                tk::Row({.spacing = 10, .children = {shape(tk::ShapeBorder::rounded(16), 0xFF6750A4), shape(tk::ShapeBorder::bevelled(12), 0xFF2B6CB0),
                                                    shape(tk::ShapeBorder::rounded(tk::Radii{.topStart = 24, .topEnd = 4, .bottomStart = 4, .bottomEnd = 24}), 0xFFB7791F),
                                                    shape(tk::ShapeBorder::stadium(tk::BorderSide{0xFF23273B, 2}), 0xFFE8DEF8),
                                                    shape(tk::ShapeBorder::circle(), 0xFFC2410C)}})),
        section(l.tr("Pictures", "الصور"),
                tk::Row({.spacing = 16, .children = {tk::QrCode("https://example.org/car/42", {.size = 96}),
                                                    tk::SvgPicture::string(QString::fromLatin1(svg), {.width = 64, .currentColor = tk::Color(0xFF2B6CB0)}),
                                                    tk::Badge({.label = QStringLiteral("12"), .child = tk::Icon(tk::IconData{0xE7F4}, {.size = 40})})}})),
        section(l.tr("Progress", "التقدم"),
                tk::Row({.spacing = 16, .children = {tk::CircularProgressIndicator({.value = 0.6}), tk::Expanded(tk::LinearProgressIndicator({.value = 0.4}))}})),
    }});
}

// Validation is set to always, so the error texts appear in the picture without anyone typing: the
// empty name shows Required and the unset fuel shows Pick one. The odometer has a value and no
// validator.
tk::WidgetPtr formPage(const Lang& l) {
    return tk::Padding({.padding = tk::EdgeInsets::all(16),
                        .child = tk::Form({.autovalidateMode = tk::AutovalidateMode::always,
                                           .child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch, .spacing = 12, .children = {
                                               tk::TextFormField({.label = l.tr("Name", "الاسم"), .validator = [l](const QString& v) {
                                                   // The lambda keeps its own copy of l, because it
                                                   // runs after this function has returned. The
                                                   // explicit optional is needed: a QString and nullopt
                                                   // have no common type for the conditional.
                                                   return v.isEmpty() ? std::optional<QString>(l.tr("Required", "مطلوب")) : std::nullopt; }}),
                                               tk::TextFormField({.initialValue = QStringLiteral("12500"), .label = l.tr("Odometer", "عداد المسافة")}),
                                               tk::DropdownField<int>({.items = {{0, l.tr("Petrol", "بنزين")}}, .onChanged = [](const int&) {},
                                                                       .label = l.tr("Fuel", "الوقود"), .hint = l.tr("Choose", "اختر"),
                                                                       .validator = [l](const std::optional<int>& v) {
                                                                           // The test is whether a choice exists, not what it
                                                                           // is, so Petrol with its value 0 passes.
                                                                           return v ? std::nullopt : std::optional<QString>(l.tr("Pick one", "اختر واحداً")); }}),
                                           }})})});
}

// The language is unused, but the parameter has to stay because shoot takes a pointer to exactly
// this signature. The dates are fixed rather than read from the clock, and the range opens on the
// 5th, so the initial month also holds days outside it.
tk::WidgetPtr pickerPage(const Lang&) {
    return tk::Center(tk::DatePickerDialog({.initialDate = QDate(2025, 3, 14), .firstDate = QDate(2025, 3, 5), .lastDate = QDate(2025, 12, 31)}));
}

tk::WidgetPtr timePage(const Lang&) { return tk::Center(tk::TimePickerDialog({.initialTime = QTime(9, 5)})); }

// The pictures land beside the test program, whatever the working directory is; mkpath also
// succeeds when the folder exists.
QString outDir() {
    const QString d = QCoreApplication::applicationDirPath();
    QDir().mkpath(d);
    return d;
}

// Builds a fresh tree for each language and writes names such as gallery-forms-ar.png. A failed
// save leaves the function at once, so the other language may not be drawn, while a failed colour
// check lets the loop go on.
void shoot(const char* name, tk::WidgetPtr (*page)(const Lang&), QSize size) {
    for (bool ar : {false, true}) {
        const Lang l{ar};
        const QImage img = tk::testing::render(page(l), size, {.locale = {ar ? "ar" : "en"}});
        const QString path = QStringLiteral("%1/gallery-%2-%3.png").arg(outDir(), QString::fromLatin1(name), ar ? "ar" : "en");
        ASSERT_TRUE(img.save(path)) << path.toStdString();
        // Something was drawn: not one flat colour.
        QSet<QRgb> colours;
        // Sampling each seventh pixel both ways keeps the count cheap: an image of 420 by 1000
        // gives 60 by 143, or 8580 samples.
        for (int y = 0; y < img.height(); y += 7)
            for (int x = 0; x < img.width(); x += 7) colours.insert(img.pixel(x, y));
        // Six different samples are enough to pass, so a wrong layout still gets through; that is
        // left to whoever looks at the files.
        EXPECT_GT(colours.size(), 5) << path.toStdString();
    }
}

}  // namespace

TEST(Gallery, Controls) { shoot("controls", controlsPage, {420, 1000}); }
// This page has no scroll view, so its sections share the 520 given here; a new section needs a
// larger height.
TEST(Gallery, Painting) { shoot("paint", paintPage, {420, 520}); }
TEST(Gallery, Forms) { shoot("forms", formPage, {420, 320}); }
TEST(Gallery, DatePicker) { shoot("date", pickerPage, {420, 560}); }
TEST(Gallery, TimePicker) { shoot("time", timePage, {420, 360}); }
