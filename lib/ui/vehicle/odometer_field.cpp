#include "lib/ui/vehicle/odometer_field.h"

#include "lib/core/carlog/units.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/kit/format.h"

namespace mer {
namespace {

constexpr int kMaxDigits = 7;

std::vector<tk::FormatterPtr> odometerFormatters() {
    return {latinDigitsFormatter(), tk::formatters::digitsOnly(), tk::formatters::lengthLimit(kMaxDigits)};
}

class MerFieldState : public tk::State<MerField> {
public:
    tk::WidgetPtr build(tk::BuildContext& context) override {
        const MerFieldArgs& a = widget().args;
        AppBasics* app = AppScope::maybeRead<AppBasics>(context);
        const bool miles = app && app->units().miles(a.vehicleId);
        if (!miles) {
            shown_.reset();
            return field(a, a.controller, {});
        }
        // The miles typed are shown here; the bound controller gets kilometres.
        if (!shown_) {
            const qint64 km = a.controller->text().toLongLong();
            shown_ = std::make_shared<tk::TextEditingController>(
                a.controller->text().isEmpty() ? QString() : QString::number(MerUnits::kmToMiles(km)));
        }
        auto bound = a.controller;
        return field(a, shown_, [bound](const QString& text) {
            bool ok = false;
            const qint64 mi = text.toLongLong(&ok);
            const QString km = ok ? QString::number(MerUnits::milesToKm(mi)).left(kMaxDigits) : QString();
            if (bound->text() != km) bound->setText(km);
        });
    }

private:
    static tk::WidgetPtr field(const MerFieldArgs& a, std::shared_ptr<tk::TextEditingController> controller,
                               std::function<void(const QString&)> onChanged) {
        return tk::TextField({.controller = std::move(controller),
                              .decoration = {.labelText = a.label},
                              .keyboardType = tk::TextInputType::number,
                              .textAlign = tk::TextAlign::start,
                              .textDirection = tk::TextDirection::ltr,
                              .autofocus = a.autofocus,
                              .inputFormatters = odometerFormatters(),
                              .onChanged = std::move(onChanged)});
    }

    std::shared_ptr<tk::TextEditingController> shown_;
};

}  // namespace

std::unique_ptr<tk::StateBase> MerField::createState() const { return std::make_unique<MerFieldState>(); }

}  // namespace mer
