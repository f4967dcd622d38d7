/*
 * Turns stored codes, states and record fields into texts of the table passed in. The code labels
 * list rows of code and getter, and lookup finds the row. Its wrappers differ in what an unlisted
 * value becomes: orKey gives a fixed text, orIsolated the value passed through ltrIsolate, orAsIs
 * the bare value. Enum states go through switches instead, and reminder texts are put together
 * from optional fields. The overloads that take a BuildContext fetch its table and call the
 * overload that takes a table, so both give the same wording.
 */
#include "lib/ui/kit/labels.h"

#include "lib/ui/kit/format.h"
#include "lib/ui/kit/glyphs.h"

#include <QStringView>
#include <initializer_list>
#include <limits>

namespace mer {
namespace {

using Fixed = QString (AppLocalizations::*)() const;
using L = AppLocalizations;

// Pairs a code with the getter of its text. The view owns no characters; the rows in this file
// point at string literals, which live as long as the program. Holding a getter instead of a text
// means that no text is fetched for rows that do not match.
struct Row {
    QStringView value;
    Fixed text;
};

// The text of the first row whose value equals `value`, or none.
std::optional<QString> lookup(const L& l, std::initializer_list<Row> rows, QStringView value) {
    // Stops at the first match, so a second row with the same code would never be reached.
    for (const Row& row : rows)
        if (row.value == value) return (l.*row.text)();
    // None is distinct from an empty text: a row whose getter returns an empty string still counts
    // as a match, and the wrappers below do not fall back.
    return std::nullopt;
}

// The unlisted value itself is dropped, so a new code shows as the fallback text until it gets a
// row of its own.
QString orKey(const L& l, std::initializer_list<Row> rows, const QString& value, Fixed fallback) {
    if (auto text = lookup(l, rows, value)) return *text;
    return (l.*fallback)();
}

// Keeps an unlisted code visible to the user instead of hiding it behind a general text. An empty
// value matches none of the rows in this file and takes the same path.
QString orIsolated(const L& l, std::initializer_list<Row> rows, const QString& value) {
    if (auto text = lookup(l, rows, value)) return *text;
    return ltrIsolate(value);
}

// Adds no direction marks, so for an unlisted value the result equals the input character for
// character.
QString orAsIs(const L& l, std::initializer_list<Row> rows, const QString& value) {
    if (auto text = lookup(l, rows, value)) return *text;
    return value;
}

// The size of a signed count (the most negative one saturates).
qint64 magnitude(qint64 v) { return v >= 0 ? v : (v == std::numeric_limits<qint64>::min() ? std::numeric_limits<qint64>::max() : -v); }

// The language of a table, for the number and day formats of its texts.
QString langOf(const L& l) { return l.localeTag(); }

}  // namespace

QString kindLabel(const L& l, const std::optional<QString>& kind) {
    // Must come before *kind below, because reading an empty optional is undefined behaviour. A
    // kind that is present but unlisted goes on to orIsolated and shows its own code.
    if (!kind) return ltrIsolate(noValueText());
    return orIsolated(l,
                      {{u"dtc_standard", &L::kindDtcStandard},
                       {u"oem_code", &L::kindOemCode},
                       {u"screen_alert", &L::kindScreenAlert},
                       {u"inspection_symbol", &L::kindInspectionSymbol}},
                      *kind);
}

QString codeStatusLabel(const L& l, const QString& status) {
    return orIsolated(l,
                      {{u"active", &L::codeStatusActive},
                       {u"stored", &L::codeStatusStored},
                       {u"pending", &L::codeStatusPending},
                       {u"history", &L::codeStatusHistory}},
                      status);
}

// For example, "stop_safely" gives urgencyStopSafely, while "Urgent" with a capital letter matches
// no row and gives urgencyUnknown.
QString urgencyLabel(const L& l, const QString& urgency) {
    return orKey(l,
                 {{u"info", &L::urgencyInfo},
                  {u"check_soon", &L::urgencyCheckSoon},
                  {u"urgent", &L::urgencyUrgent},
                  {u"stop_safely", &L::urgencyStopSafely}},
                 urgency, &L::urgencyUnknown);
}

// "none" is an ordinary listed code with its own text, so a car without a provider does not reach
// the fallback. An empty string does.
QString providerLabel(const L& l, const QString& provider) {
    return orIsolated(l,
                      {{u"none", &L::providerNone},
                       {u"simulator", &L::providerSimulator},
                       {u"manual", &L::providerManual},
                       {u"tesla_fleet", &L::providerTeslaFleet},
                       {u"head_unit", &L::providerHeadUnit}},
                      provider);
}

QString capabilityLabel(const L& l, const QString& capability) {
    return orIsolated(l,
                      {{u"maintenance_log", &L::capMaintenanceLog},
                       {u"manual_code_entry", &L::capManualCodeEntry},
                       {u"report_import", &L::capReportImport},
                       {u"oem_alerts", &L::capOemAlerts},
                       {u"dtc_read", &L::capDtcRead},
                       {u"battery_data", &L::capBatteryData},
                       {u"open_on_screen", &L::capOpenOnScreen},
                       {u"native_screen_customization", &L::capNativeScreenCustomization}},
                      capability);
}

// Codes are matched in upper case: "IQ" gives the country's name, "iq" comes back as the isolated
// code.
QString countryLabel(const L& l, const QString& code) {
    return orIsolated(l,
                      {{u"IQ", &L::countryIQ},
                       {u"JO", &L::countryJO},
                       {u"SA", &L::countrySA},
                       {u"AE", &L::countryAE},
                       {u"KW", &L::countryKW},
                       {u"TR", &L::countryTR},
                       {u"IR", &L::countryIR},
                       {u"SY", &L::countrySY}},
                      code);
}

// Shares the codes "manual" and "simulator" with providerLabel but has its own texts for them, so
// the two functions are not interchangeable.
QString originLabel(const L& l, const QString& origin) {
    return orKey(l,
                 {{u"oem", &L::originOem},
                  {u"owner_photo", &L::originOwnerPhoto},
                  {u"manual", &L::originManual},
                  {u"simulator", &L::originSimulator},
                  {u"vehicle", &L::originVehicle},
                  {u"scan", &L::originScan}},
                 origin, &L::originUnknown);
}

QString powertrainLabel(const L& l, const QString& powertrain) {
    return orKey(l,
                 {{u"bev", &L::powertrainBev},
                  {u"phev", &L::powertrainPhev},
                  {u"hev", &L::powertrainHev},
                  {u"ice", &L::powertrainIce}},
                 powertrain, &L::powertrainUnknown);
}

QString logTypeLabel(const L& l, const QString& type) {
    return orKey(l, {{u"code_explanation", &L::logTypeCode}, {u"maintenance", &L::logTypeMaintenance}}, type,
                 &L::logTypeOther);
}

// The fallback is itself a real level: an unlisted or empty level reads the same as a standard
// match and cannot be told apart from it on screen.
QString matchLevelLabel(const L& l, const QString& level) {
    return orKey(l, {{u"variant", &L::matchVariant}, {u"model", &L::matchModel}, {u"make", &L::matchMake}}, level,
                 &L::matchStandard);
}

QString simScenarioLabel(const L& l, const QString& scenario) {
    return orIsolated(l,
                      {{u"known_code", &L::simKnownCode},
                       {u"unknown_code", &L::simUnknownCode},
                       {u"alert_no_dtc", &L::simAlertNoDtc},
                       {u"clear_last", &L::simClearLast},
                       {u"reading", &L::simReading},
                       {u"stale_reading", &L::simStaleReading},
                       {u"device_offline", &L::simDeviceOffline},
                       {u"link_restore", &L::simLinkRestore},
                       {u"auth_expired", &L::simAuthExpired}},
                      scenario);
}

// The switch has no default label, so compilers that warn about unhandled enumerators can point
// out a new state. The unknown state, and a value outside the enumerators, end at the return after
// the switch.
QString linkStateText(const L& l, LinkState state, bool hasAlerts) {
    switch (state) {
    case LinkState::phoneOffline: return l.statePhoneOffline();
    case LinkState::noProvider: return l.stateNoProvider();
    case LinkState::ok: return hasAlerts ? l.stateOk() : l.stateOkNoAlerts();
    case LinkState::stale: return l.stateStale();
    case LinkState::deviceOffline: return l.stateDeviceOffline();
    case LinkState::authExpired: return l.stateAuthExpired();
    case LinkState::unknown: break;
    }
    return l.stateUnknown();
}

// Lists the same codes as categoryInText. A new category needs a row in both, or it has a proper
// label here and still reads as catInTextOther within a sentence. partLabel also ends here for
// codes that are not part words.
QString categoryLabel(const L& l, const QString& category) {
    return orKey(l,
                 {{u"oil_service", &L::catOilService},
                  {u"cabin_filter", &L::catCabinFilter},
                  {u"air_filter", &L::catAirFilter},
                  {u"brakes", &L::catBrakes},
                  {u"tires", &L::catTires},
                  {u"battery_12v", &L::catBattery12v},
                  {u"traction_battery", &L::catTractionBattery},
                  {u"coolant", &L::catCoolant},
                  {u"spark_plugs", &L::catSparkPlugs},
                  {u"transmission", &L::catTransmission},
                  {u"inspection", &L::catInspection}},
                 category, &L::catOther);
}

// Takes the stored code, not a text already made by categoryLabel, since the rows match codes
// only.
QString categoryInText(const L& l, const QString& category) {
    return orKey(l,
                 {{u"oil_service", &L::catInTextOilService},
                  {u"cabin_filter", &L::catInTextCabinFilter},
                  {u"air_filter", &L::catInTextAirFilter},
                  {u"brakes", &L::catInTextBrakes},
                  {u"tires", &L::catInTextTires},
                  {u"battery_12v", &L::catInTextBattery12v},
                  {u"traction_battery", &L::catInTextTractionBattery},
                  {u"coolant", &L::catInTextCoolant},
                  {u"spark_plugs", &L::catInTextSparkPlugs},
                  {u"transmission", &L::catInTextTransmission},
                  {u"inspection", &L::catInTextInspection}},
                 category, &L::catInTextOther);
}

// "inspection" is also a service category, but here it has the text for a paper. Only the fallback
// is shared with the categories.
QString documentKindLabel(const L& l, const QString& kind) {
    return orKey(l,
                 {{u"registration", &L::docKindRegistration},
                  {u"insurance", &L::docKindInsurance},
                  {u"driving_license", &L::docKindDrivingLicense},
                  {u"inspection", &L::docKindInspection},
                  {u"ownership", &L::docKindOwnership}},
                 kind, &L::catOther);
}

QString documentName(const L& l, const CarDocument& document) {
    // Tests presence before emptiness, since the title may be absent. The owner's title is
    // returned unchanged, without isolation marks; a title of spaces only is not empty and is used
    // too.
    if (document.title && !document.title->isEmpty()) return *document.title;
    return documentKindLabel(l, document.kind);
}

// Works in two stages, and so calls lookup directly: orKey would end the search with a fallback.
// "oil_filter" is found among the part words; "brakes" is not and gets its text from
// categoryLabel; a code in neither list ends as catOther. A code added to both lists would take
// the part word.
QString partLabel(const L& l, const QString& category) {
    if (auto text = lookup(l,
                           {{u"oil_filter", &L::partOilFilter},
                            {u"alternator", &L::partAlternator},
                            {u"starter", &L::partStarter},
                            {u"suspension", &L::partSuspension},
                            {u"ac", &L::partAc},
                            {u"fuel_pump", &L::partFuelPump},
                            {u"sensor", &L::partSensor},
                            {u"catalyst", &L::partCatalyst},
                            {u"belt", &L::partBelt},
                            {u"lamp", &L::partLamp},
                            {u"electrical", &L::partElectrical},
                            {u"body", &L::partBody},
                            {u"engine", &L::compEngine}},
                           category))
        return *text;
    return categoryLabel(l, category);
}

// The keys are the record's field names in their exact spelling, so "performedOn" matches and
// "performed_on" comes back isolated.
QString recordFieldLabel(const L& l, const QString& field) {
    return orIsolated(l,
                      {{u"title", &L::recFieldTitle},
                       {u"category", &L::recFieldCategory},
                       {u"performedOn", &L::recFieldDate},
                       {u"odometerKm", &L::recFieldOdometer},
                       {u"workshopName", &L::recFieldWorkshop},
                       {u"totalAmount", &L::recFieldTotal},
                       {u"currency", &L::recFieldCurrency},
                       {u"notes", &L::recFieldNotes},
                       {u"items", &L::recItems}},
                      field);
}

// One row is enough, because every other source, an empty one included, counts as entered by hand.
QString fieldSourceLabel(const L& l, const QString& source) {
    return orKey(l, {{u"ocr", &L::recSourceOcr}}, source, &L::recSourceManual);
}

QString reminderStateLabel(const L& l, const QString& state) {
    return orKey(l,
                 {{u"overdue", &L::remStateOverdue},
                  {u"due_soon", &L::remStateDueSoon},
                  {u"upcoming", &L::remStateUpcoming},
                  {u"no_baseline", &L::remStateNoBaseline}},
                 state, &L::remStateUnknown);
}

// Both an empty status and an unlisted one read as twStatusNone.
QString componentStatusLabel(const L& l, const QString& status) {
    return orKey(l, {{u"attention", &L::twStatusAttention}, {u"recorded", &L::twStatusRecorded}}, status,
                 &L::twStatusNone);
}

// Lists the same eight parts as the glyph table in componentIcon. A part added only here would
// have a name but show the help_outline glyph.
QString componentLabel(const L& l, const QString& component) {
    return orIsolated(l,
                      {{u"traction_battery", &L::compTractionBattery},
                       {u"engine", &L::compEngine},
                       {u"transmission", &L::compTransmission},
                       {u"battery_12v", &L::compBattery12v},
                       {u"brakes", &L::compBrakes},
                       {u"tires", &L::compTires},
                       {u"cabin", &L::compCabin},
                       {u"charging", &L::compCharging}},
                      component);
}

// "manual" also occurs in providerLabel and originLabel; each of the three has its own getter for
// it.
QString citationTypeLabel(const L& l, const QString& type) {
    return orIsolated(l,
                      {{u"record", &L::asCiteRecord},
                       {u"invoice", &L::asCiteInvoice},
                       {u"event", &L::asCiteEvent},
                       {u"manual", &L::asCiteManual}},
                      type);
}

// Works on the status string of a link; linkStateText does the similar job for the LinkState enum
// and has texts of its own.
QString linkStatusLabel(const L& l, const QString& status) {
    return orKey(l,
                 {{u"ok", &L::lkStatusOk},
                  {u"stale", &L::lkStatusStale},
                  {u"offline", &L::lkStatusOffline},
                  {u"auth_expired", &L::lkStatusAuthExpired}},
                 status, &L::lkStatusNone);
}

// An unlisted reason is shown as lkReasonProvider, so a new reason that has nothing to do with the
// provider needs its own row to read correctly.
QString linkReasonText(const L& l, const QString& reason) {
    return orKey(l,
                 {{u"not_configured", &L::lkReasonNotConfigured},
                  {u"not_linked", &L::lkReasonNotLinked},
                  {u"budget_exhausted", &L::lkReasonBudget},
                  {u"too_soon", &L::lkReasonTooSoon},
                  {u"rate_limited", &L::lkReasonRateLimited},
                  {u"auth_expired", &L::lkReasonAuthExpired},
                  {u"offline", &L::lkReasonOffline},
                  {u"region", &L::lkReasonRegion}},
                 reason, &L::lkReasonProvider);
}

// "expired" has no row: it gets its text through the fallback, as does a state that is not known.
// Only "active" can make a link read as active.
QString shareStateLabel(const L& l, const QString& state) {
    return orKey(l, {{u"active", &L::ppLinkActive}, {u"revoked", &L::ppLinkRevoked}}, state, &L::ppLinkExpired);
}

// A reason without a row, an empty one included, gives the general batConsUnknown text.
QString consumptionReasonText(const L& l, const QString& reason) {
    return orKey(l,
                 {{u"needs_two_charges_with_odometer", &L::batConsNeedsCharges},
                  {u"missing_distance", &L::batConsMissingDistance}},
                 reason, &L::batConsUnknown);
}

// An unlisted state such as "expired" appears as that very word, with no translation and no marks
// around it.
QString wsQuoteLabel(const L& l, const QString& state) {
    return orAsIs(l,
                  {{u"submitted", &L::wsQuoteSubmitted},
                   {u"accepted", &L::wsQuoteAccepted},
                   {u"declined", &L::wsQuoteDeclined},
                   {u"withdrawn", &L::wsQuoteWithdrawn}},
                  state);
}

QString wsStatusLabel(const L& l, const QString& status) {
    return orAsIs(l,
                  {{u"open", &L::wsStatusOpen},
                   {u"booked", &L::wsStatusBooked},
                   {u"completed", &L::wsStatusCompleted},
                   {u"cancelled", &L::wsStatusCancelled}},
                  status);
}

tk::IconData componentIcon(const QString& component) {
    struct Glyph {
        QStringView component;
        char32_t codePoint;
    };
    // Built at compile time and shared by all calls; the views point at literals, so nothing is
    // allocated for the search.
    static constexpr Glyph kGlyphs[] = {
        {u"traction_battery", glyph::battery_charging_full}, {u"engine", glyph::build}, {u"transmission", glyph::settings}, {u"battery_12v", glyph::battery_full},
        {u"brakes", glyph::disc_full},           {u"tires", glyph::tire_repair},  {u"cabin", glyph::ac_unit},        {u"charging", glyph::ev_station},
    };
    // Set before the search, so a part without a row keeps this glyph and the caller always gets
    // an icon to draw.
    char32_t code = glyph::help_outline;
    for (const Glyph& g : kGlyphs)
        if (g.component == component) {
            code = g.codePoint;
            break;
        }
    // A code point picks its glyph only together with this font family, so the table and the
    // family must change together.
    return tk::IconData{.codePoint = code, .fontFamily = QStringLiteral("MerIconsRegular"), .matchTextDirection = false};
}

// Like linkStateText, sends the unknown outcome to the return after the switch, which also covers
// a value outside the enumerators.
QString ocrStatusText(const L& l, const Attachment& attachment) {
    switch (attachment.outcome()) {
    case OcrOutcome::analyzed: {
        // An absent or an empty engine name becomes "?", so the sentence has no gap. The presence
        // test must stay first: && then skips the dereference of an absent name.
        const QString engine =
            attachment.ocrEngine && !attachment.ocrEngine->isEmpty() ? *attachment.ocrEngine : QStringLiteral("?");
        // Isolated because the name is set into a sentence that may run right to left.
        return l.impStatusAnalyzed(ltrIsolate(engine));
    }
    case OcrOutcome::unreadable: return l.impStatusUnreadable();
    case OcrOutcome::notRun: return l.impStatusNotRun();
    case OcrOutcome::sample: return l.impStatusSample();
    case OcrOutcome::unknown: break;
    }
    return l.impStatusUnknown();
}

QString reminderBasisText(const L& l, const Reminder& reminder) {
    const ReminderBasis& basis = reminder.basis;
    // Every type other than "plan", an empty one included, reads as set by the owner, and the
    // source and date are then not used.
    if (basis.type != u"plan") return l.remBasisOwner();
    // Either the source or its title may be absent, and both cases put noValueText in the place of
    // the title. The source is tested first, because the title is reached through it.
    const QString source = basis.source && basis.source->title ? *basis.source->title : noValueText();
    // The day is formatted in the table's own language, so the date and the sentence around it
    // agree, and no context is needed.
    return l.remBasisPlan(source, fmtDayIn(langOf(l), basis.documentDate));
}

QString reminderBasisText(tk::BuildContext& context, const Reminder& reminder) {
    return reminderBasisText(L10nX::l(context), reminder);
}

// Returns between zero and four lines in a fixed order. Each field is tested by itself, and no
// line is worked out from another field: dueKm 90000 with remainingKm -1200 and no dates gives two
// lines, the due distance of 90000 km and then 1200 km over.
QStringList reminderDueLines(const L& l, const Reminder& reminder) {
    const QString lang = langOf(l);
    QStringList lines;
    if (reminder.dueKm) lines << l.remDueKm(l.unitKm(fmtNumberIn(lang, *reminder.dueKm)));
    if (reminder.dueOn) lines << l.remDueOn(fmtDayIn(lang, reminder.dueOn));
    if (reminder.remainingKm) {
        const qint64 km = *reminder.remainingKm;
        // Both wordings take a figure without a sign. magnitude caps the lowest qint64, whose
        // negation would overflow.
        const QString distance = l.unitKm(fmtNumberIn(lang, magnitude(km)));
        // The sign only chooses the wording: -1200 reads as 1200 km over, while 0 still counts as
        // remaining.
        lines << (km < 0 ? l.remOverKm(distance) : l.remRemainingKm(distance));
    }
    if (reminder.remainingDays) {
        const qint64 days = *reminder.remainingDays;
        // The day count goes in as a number, whereas the distance above is formatted with its unit
        // first. -3 gives remOverDays with 3; 0 gives remRemainingDays with 0, so zero days left
        // is not yet over.
        lines << (days < 0 ? l.remOverDays(magnitude(days)) : l.remRemainingDays(days));
    }
    return lines;
}

QStringList reminderDueLines(tk::BuildContext& context, const Reminder& reminder) {
    return reminderDueLines(L10nX::l(context), reminder);
}

}  // namespace mer
