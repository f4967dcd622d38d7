/*
 * Pins the words that the kit's text functions return for service codes, failures, sync outcomes,
 * stored codes, attachments and reminders. A typical test walks a table whose rows pair an input
 * with its expected text, with the fallbacks for unknown, empty or differently cased input beside
 * the known values. Expected text is spelled out where the wording itself matters and taken from
 * the localization table where only the choice of text does. Languages other than English come in
 * where a rule depends on them: digits, dates, sentence grammar or text direction. The tests share
 * just the constant tables and mark helpers at the top, so their order does not matter.
 */
#include "lib/controller/secret_store.h"
#include "lib/core/carlog/owner/notice_text.h"
#include "lib/core/carlog/owner/owner_features.h"
#include "lib/core/dashcam/clip_files.h"
#include "lib/core/dashcam/dc_link.h"
#include "lib/core/dashcam/drive_api.h"
#include "lib/core/service/desk_entry.h"
#include "lib/core/desk/job_calls.h"
#include "lib/core/obd/tables/odometer_table.h"
#include "lib/core/service/api_errors.h"
#include "lib/ui/kit/glyphs.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/error_texts.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/labels.h"
#include "runtime/error.h"
#include "toolkit/testing/tester.h"
#include "toolkit/widgets.h"

#include "tests/support/test_paths.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QFile>
#include <QRawFont>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <limits>
#include <stdexcept>

using namespace mer;

namespace labels_test {

// U+2066 opens a left-to-right isolate and U+2069, below, closes it, so that the text between them
// keeps its own direction inside a right-to-left line. Both are invisible: an expectation that
// lacks them fails with two strings that look the same on the console.
const QString kLri(QChar(0x2066));
const QString kPdi(QChar(0x2069));
// The expected form of a raw code shown as it stands: ltr("dtc") is five characters, the three
// letters between the two marks.
QString ltr(const QString& s) { return kLri + s + kPdi; }

// The static keeps the table from the first call on, so the reference stays good for the whole run
// and may be held by a test.
const AppLocalizations& en() {
    static const auto t = lookupAppLocalizations(u"en");
    return *t;
}
const AppLocalizations& ar() {
    static const auto t = lookupAppLocalizations(u"ar");
    return *t;
}


TEST(ErrorTexts, ServiceCodes) {
    struct Case {
        QString code;
        QString expected;
    };
    // The whole code is matched in its own case, so "NOT_FOUND" ends in the same server text as
    // "teapot". "shop_says" ends there too: this function gets only the code, and the workshop's
    // message is not among its arguments.
    const Case cases[] = {
        {"not_found", "We couldn't find that."},
        {"validation_failed", "Check the details you entered."},
        // Codes that share a text.
        {"phone_invalid", "That phone number is not right."},
        {"phone_needed", "That phone number is not right."},
        {"offer_gone", "That offer or time changed. Refresh."},
        {"slot_gone", "That offer or time changed. Refresh."},
        {"share_revoked", "The link was revoked or has expired."},
        {"share_expired", "The link was revoked or has expired."},
        {"client_too_old", "The new catalog needs a newer version of the app. Please update the app."},
        // Unknown, empty, or differently cased codes.
        {"", "Server error. Try again later."},
        {"teapot", "Server error. Try again later."},
        {"NOT_FOUND", "Server error. Try again later."},
        {"shop_says", "Server error. Try again later."},
    };
    for (const Case& c : cases) EXPECT_EQ(errorCodeText(en(), c.code), c.expected) << c.code.toStdString();
    // In Arabic the results are compared with each other or with the table's own entry. A reworded
    // translation then passes, while a code that moves to another text still fails.
    EXPECT_EQ(errorCodeText(ar(), "phone_needed"), errorCodeText(ar(), "phone_invalid"));
    EXPECT_EQ(errorCodeText(ar(), "slot_gone"), ar().errOfferGone());
    EXPECT_EQ(errorCodeText(ar(), "unknown"), ar().errServer());
}

TEST(ErrorTexts, FailuresOfEveryKind) {
    const QString offline = en().errOffline();
    const QString server = en().errServer();
    const QString needsNet = en().deskOffNeedsNet();
    // Each failure is worded by two functions. The columns part in the rows where the desk needs
    // the network, where it has queued the work and where the workshop sent a message of its own;
    // in the other rows both functions must agree.
    struct Case {
        const char* what;
        std::exception_ptr error;
        QString errorText, shopText;
    };
    // The code alone decides nothing: "timeout" in the "format" domain gets the server text, not
    // the offline one. The last kinds of input are an int, which no handler for std::exception
    // catches, and a null exception_ptr, which must not be passed to std::rethrow_exception, so a
    // function that looks inside by rethrowing has to test for null first.
    const Case cases[] = {
        {"network", std::make_exception_ptr(NetworkException("timeout")), offline, offline},
        {"desk needs the net", std::make_exception_ptr(DeskNeedsNet()), offline, needsNet},
        // A redirect to plain http off this machine is refused: the connection is not the fault.
        {"insecure redirect", std::make_exception_ptr(NetworkException("insecure_redirect")), en().errServerInsecure(), en().errServerInsecure()},
        // Kept to send later: the desk says so.
        {"desk queued", std::make_exception_ptr(DeskQueued()), offline, en().deskQueuedDone()},
        {"service code", std::make_exception_ptr(ApiException(404, "not_found", "no such job")), "We couldn't find that.",
         "We couldn't find that."},
        {"workshop's own words", std::make_exception_ptr(ApiException(409, "shop_says", "الفاتورة مقفلة")), server,
         "الفاتورة مقفلة"},
        {"workshop's empty words", std::make_exception_ptr(ApiException(409, "shop_says", "")), server, server},
        {"another failure of ours", std::make_exception_ptr(rt::Error("format", "timeout", "bad")), server, server},
        {"a parse failure", std::make_exception_ptr(std::runtime_error("parse")), server, server},
        {"not an exception", std::make_exception_ptr(42), server, server},
        {"nothing", std::exception_ptr(), server, server},
        // The texts follow the domain and code, whatever the failure's type.
        {"a network failure of another type", std::make_exception_ptr(rt::Error("network", "desk_needs_net", "x")), offline,
         needsNet},
        {"a service code of another type", std::make_exception_ptr(rt::Error("api", "not_found", "x")), "We couldn't find that.",
         "We couldn't find that."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(errorText(en(), c.error), c.errorText);
        EXPECT_EQ(shopErrorText(en(), c.error), c.shopText);
    }
    // Here the failure is passed itself, not in an exception_ptr. "tls_error" reads as offline
    // like "timeout" does, whereas "insecure_redirect" above has its own text.
    EXPECT_EQ(errorText(en(), NetworkException("tls_error")), offline);
    EXPECT_EQ(shopErrorText(en(), ApiException(400, "shop_says", "Closed on Fridays")), "Closed on Fridays");
}

// The failures of the camera, Drive, clip files, secrets, assets, the
// odometer table, notices, the owner sync and the desk: each has its domain
// and code, and none of them is a network or service failure to the user.
TEST(ErrorTexts, EveryFailureHasADomainAndCode) {
    struct Case {
        std::exception_ptr error;
        const char* domain;
        const char* code;
    };
    // The expected code is not always an argument of the constructor: DcException("no-answer",
    // ...) reports "no-answer", but ClipFilesError("refused") reports "failed". Code that branches
    // on code() has to use the values of this table.
    const Case cases[] = {
        {std::make_exception_ptr(DcException("no-answer", "camera")), "dashcam", "no-answer"},
        {std::make_exception_ptr(DriveException(403, "storageQuotaExceeded")), "drive", "storageQuotaExceeded"},
        {std::make_exception_ptr(ClipFilesError("refused")), "clips", "failed"},
        {std::make_exception_ptr(SecretStoreError("unavailable", "no keychain")), "secrets", "unavailable"},
        {std::make_exception_ptr(obd::AssetMissing("assets/obd/x.json")), "assets", "missing"},
        {std::make_exception_ptr(obd::MerMapError("bad table")), "format", "odometer_table"},
        {std::make_exception_ptr(NoticeUnwritable("no fine")), "notice", "unwritable"},
        {std::make_exception_ptr(GarageChanged()), "owner", "garage_changed"},
        {std::make_exception_ptr(CarOpen(7, "A-7", "")), "desk", "car_open"},
    };
    for (const Case& c : cases) {
        // An exception_ptr can be read only by rethrowing it. The handler takes the base by
        // reference, so any class derived from rt::Error lands there; the catch-all turns another
        // type into a named failure, where an escaping exception would end the test before the
        // remaining rows.
        try {
            std::rethrow_exception(c.error);
        } catch (const rt::Error& e) {
            EXPECT_EQ(e.domain(), QString::fromLatin1(c.domain));
            EXPECT_EQ(e.code(), QString::fromLatin1(c.code));
        } catch (...) {
            ADD_FAILURE() << c.domain << " is not an rt::Error";
        }
        // Stands after the try block, so the wording is checked even for a row whose type was
        // wrong.
        EXPECT_EQ(errorText(en(), c.error), en().errServer()) << c.domain;
    }
}

TEST(ErrorTexts, CatalogSync) {
    struct Case {
        SyncOutcome outcome;
        QString expected;
    };
    // The two "too new" outcomes share one sentence because an app update answers both. The
    // successes, updated and notModified, also get the server text: the function has a sentence
    // for them but none that says all went well, so a caller asks for it only after it has seen a
    // failure.
    const Case cases[] = {
        {SyncOutcome::offline, "Can't reach the server. Using the last saved copy."},
        {SyncOutcome::integrityFailed, "The new update failed verification, so we kept the last valid copy."},
        {SyncOutcome::clientTooOld, "The new catalog needs a newer version of the app. Please update the app."},
        {SyncOutcome::schemaTooNew, "The new catalog needs a newer version of the app. Please update the app."},
        {SyncOutcome::serverError, "The server returned an error. Try again later."},
        {SyncOutcome::updated, "The server returned an error. Try again later."},
        {SyncOutcome::notModified, "The server returned an error. Try again later."},
    };
    for (const Case& c : cases) EXPECT_EQ(syncErrorText(en(), c.outcome), c.expected);
}

// Each label function: a value it names, and its fallback.
TEST(Labels, KnownValuesAndFallbacks) {
    using Fn = std::function<QString(const AppLocalizations&, const QString&)>;
    struct Case {
        const char* fn;
        // A function with this signature goes into the table by name. kindLabel is wrapped in
        // lambdas because its value may be absent: the row "kind absent" passes std::nullopt,
        // which the QString in the value column cannot express.
        Fn label;
        QString value;
        QString expected;
    };
    // The em dash, which stands for a kind that is absent.
    const QString dash(QChar(0x2014));
    // The rows tell two sorts of fallback apart. Some functions show the unknown code itself
    // between the marks, as capability does with "fly"; others hide it behind a fixed phrase, as
    // category does with "wipers", which becomes "Other". Case counts here as well: "IQ" is Iraq,
    // while "iq" is an unknown country and comes back as a code.
    const Case cases[] = {
        {"kind", [](auto& l, auto& v) { return kindLabel(l, v); }, "oem_code", "Manufacturer code"},
        {"kind", [](auto& l, auto& v) { return kindLabel(l, v); }, "dtc", ltr("dtc")},
        {"kind absent", [](auto& l, auto&) { return kindLabel(l, std::nullopt); }, "", ltr(dash)},
        {"code status", codeStatusLabel, "pending", "Pending"},
        {"code status", codeStatusLabel, "Active", ltr("Active")},
        {"urgency", urgencyLabel, "stop_safely", "Stop safely"},
        {"urgency", urgencyLabel, "", "Not specified"},
        {"provider", providerLabel, "tesla_fleet", "Tesla Fleet API"},
        {"provider", providerLabel, "obd_cloud", ltr("obd_cloud")},
        {"capability", capabilityLabel, "dtc_read", "Reading trouble codes"},
        {"capability", capabilityLabel, "fly", ltr("fly")},
        {"country", countryLabel, "IQ", "Iraq"},
        {"country", countryLabel, "DE", ltr("DE")},
        {"country", countryLabel, "iq", ltr("iq")},
        {"origin", originLabel, "manual", "Entered by hand"},
        {"origin", originLabel, "guess", "Unknown origin"},
        {"powertrain", powertrainLabel, "fcev", "Unknown"},
        {"log type", logTypeLabel, "fuel", "Other entry"},
        {"match level", matchLevelLabel, "", "Standard definition"},
        {"sim scenario", simScenarioLabel, "auth_expired", "Authorisation expired"},
        {"sim scenario", simScenarioLabel, "flood", ltr("flood")},
        {"category", categoryLabel, "brakes", "Brakes"},
        {"category", categoryLabel, "wipers", "Other"},
        {"record field", recordFieldLabel, "notes", "Notes"},
        {"record field", recordFieldLabel, "vin", ltr("vin")},
        {"field source", fieldSourceLabel, "ocr", "Read from the invoice"},
        {"field source", fieldSourceLabel, "voice", "Entered by hand"},
        {"reminder state", reminderStateLabel, "late", "Unknown"},
        {"component status", componentStatusLabel, "", "Nothing recorded"},
        {"component", componentLabel, "tires", "Tyres"},
        {"component", componentLabel, "roof", ltr("roof")},
        {"citation", citationTypeLabel, "event", "Car event"},
        {"citation", citationTypeLabel, "video", ltr("video")},
        {"link status", linkStatusLabel, "paused", "not linked"},
        {"link reason", linkReasonText, "region", "The maker's account belongs to another region, so this connection cannot read it."},
        {"link reason", linkReasonText, "boom", "The maker's service returned an error. Nothing was changed."},
        {"share state", shareStateLabel, "active", "Active"},
        {"share state", shareStateLabel, "paused", "Expired"},
        {"consumption", consumptionReasonText, "no_idea", "Consumption can't be calculated from the current data."},
        {"quote", wsQuoteLabel, "accepted", "accepted"},
        {"quote", wsQuoteLabel, "pending", "pending"},
        {"request", wsStatusLabel, "open", "open"},
        {"request", wsStatusLabel, "paused", "paused"},  // as it stands, no marks
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.label(en(), c.value), c.expected) << c.fn << " of \"" << c.value.toStdString() << "\"";
    // Provider names stay as they are in every language.
    EXPECT_EQ(providerLabel(ar(), "tesla_fleet"), "Tesla Fleet API");
    // The marks are the same in Arabic, where they matter most: without them a Latin code can be
    // reordered with the punctuation or digits next to it.
    EXPECT_EQ(countryLabel(ar(), "DE"), ltr("DE"));
}

// A category inside a sentence reads as part of it: the title-case label
// ("Tyres") would stand out of the season check's "No … in the log".
TEST(Labels, ACategoryInASentenceTakesItsSentenceForm) {
    // "wipers" is not a known category, so the loop covers the fallback's sentence form too.
    const QStringList categories{"oil_service", "cabin_filter", "air_filter", "brakes", "tires", "battery_12v",
                                 "traction_battery", "coolant", "spark_plugs", "transmission", "inspection", "wipers"};
    // These languages have upper and lower case, which the checks below rest on. Arabic letters
    // have no case and would fail isLower(), so Arabic is checked by one exact word at the end.
    for (const char* lang : {"en", "es", "fr"}) {
        const auto l = lookupAppLocalizations(QStringView(QString::fromLatin1(lang)));
        for (const QString& c : categories) {
            const QString inText = categoryInText(*l, c);
            // front() on an empty string is out of bounds, so an empty form must end the test here
            // and not merely be reported.
            ASSERT_FALSE(inText.isEmpty()) << lang << " " << c.toStdString();
            EXPECT_NE(inText, categoryLabel(*l, c)) << lang << " " << c.toStdString();
            // A digit has no case, so a form that opens with a number is accepted as well.
            EXPECT_TRUE(inText.front().isLower() || inText.front().isDigit()) << lang << " " << inText.toStdString();
        }
    }
    // Whole sentences are compared because the form has to fit the words around it. In French
    // "Aucun" calls for a masculine noun, which "entretien des pneus" supplies and the bare word
    // for tyres would not.
    EXPECT_EQ(en().seasonNever(categoryInText(en(), "tires")), "No tyre work in the log");
    EXPECT_EQ(en().seasonLast(QStringLiteral("Mar 5, 2024"), categoryInText(en(), "coolant")), "Last coolant change logged: Mar 5, 2024");
    const auto fr = lookupAppLocalizations(QStringView(u"fr"));
    EXPECT_EQ(fr->seasonNever(categoryInText(*fr, "tires")), "Aucun entretien des pneus dans le carnet");
    EXPECT_EQ(categoryInText(ar(), "tires"), QStringLiteral(u"شغل تايرات"));
}

TEST(Labels, LinkStateAndComponentIcons) {
    // The flag changes the text of a working source: true gives the plain sentence, false adds
    // that no alerts were sent.
    EXPECT_EQ(linkStateText(en(), LinkState::ok, true), "The source is working.");
    EXPECT_EQ(linkStateText(en(), LinkState::ok, false), "The source is working and has sent no alerts.");
    // These states must read the same with either flag, since a source that cannot be reached or
    // read says nothing about alerts. The list is written by hand: a new LinkState is covered only
    // once it is added here.
    for (LinkState s : {LinkState::phoneOffline, LinkState::noProvider, LinkState::stale, LinkState::deviceOffline,
                        LinkState::authExpired, LinkState::unknown}) {
        EXPECT_EQ(linkStateText(en(), s, true), linkStateText(en(), s, false)) << toString(s).toStdString();
        EXPECT_NE(linkStateText(en(), s, true), linkStateText(en(), LinkState::ok, true));
    }
    EXPECT_EQ(linkStateText(en(), LinkState::stale, false), en().stateStale());

    struct Icon {
        QString component;
        char32_t code;
    };
    // The last two rows are the fallback: a differently cased name and an empty one both get the
    // question mark. A component added to componentIcon() needs a row here, because the font check
    // below walks this same table.
    const Icon icons[] = {{"traction_battery", glyph::battery_charging_full}, {"engine", glyph::build},
                          {"transmission", glyph::settings},                {"battery_12v", glyph::battery_full},
                          {"brakes", glyph::disc_full},                     {"tires", glyph::tire_repair},
                          {"cabin", glyph::ac_unit},                        {"charging", glyph::ev_station},
                          {"Engine", glyph::help_outline},                  {"", glyph::help_outline}};
    for (const Icon& i : icons) {
        const tk::IconData icon = componentIcon(i.component);
        EXPECT_EQ(icon.codePoint, i.code) << i.component.toStdString();
        // A code point picks the intended picture only together with its font family, so the two
        // are checked as a pair.
        EXPECT_EQ(icon.fontFamily, "MerIconsRegular");
        EXPECT_FALSE(icon.matchTextDirection);
    }
    // Every component's glyph is in the bundled icon font (a missing one draws an empty box).
    const QRawFont font(mtest::sourcePath(QStringLiteral("assets/brand/fonts/MerIconsRegular.ttf")), 24);
    // With a missing or unreadable file the font is invalid and supports no character; stopping
    // here reports that cause once instead of one failure for each icon.
    ASSERT_TRUE(font.isValid());
    // The cast selects the overload that takes a full code point, not the one for a single QChar.
    for (const Icon& i : icons) EXPECT_TRUE(font.supportsCharacter(uint(i.code))) << i.component.toStdString();
}

TEST(Labels, OcrStatus) {
    struct Case {
        const char* what;
        QString status;
        bool fileAnalyzed;
        std::optional<QString> engine;
        QString expected;
    };
    // Saying that the file was read takes both the status "analyzed" and fileAnalyzed. With the
    // flag false the status is reported as unknown, even though an engine is named. An engine
    // without a name appears as "?" between the marks, so the sentence has no gap.
    const Case cases[] = {
        {"read", "analyzed", true, QStringLiteral("Vision 2"),
         "This file was actually read by the " + ltr("Vision 2") + " engine."},
        {"read, engine unnamed", "analyzed", true, std::nullopt,
         "This file was actually read by the " + ltr("?") + " engine."},
        {"said read but not analysed", "analyzed", false, QStringLiteral("Vision 2"), en().impStatusUnknown()},
        {"unreadable", "unreadable", false, std::nullopt, en().impStatusUnreadable()},
        {"not run", "not_run", false, std::nullopt, en().impStatusNotRun()},
        {"sample", "sample", false, std::nullopt, en().impStatusSample()},
        {"other", "queued", false, std::nullopt, en().impStatusUnknown()},
    };
    for (const Case& c : cases) {
        Attachment a;
        a.ocrStatus = c.status;
        a.fileAnalyzed = c.fileAnalyzed;
        a.ocrEngine = c.engine;
        EXPECT_EQ(ocrStatusText(en(), a), c.expected) << c.what;
    }
}

namespace {

// The arguments are optional because unknown and zero differ: remainingKm of 0 gives the line "0
// km to go", while std::nullopt gives no line.
Reminder reminderWith(std::optional<qint64> dueKm, std::optional<QString> dueOn, std::optional<qint64> remainingKm,
                      std::optional<qint64> remainingDays) {
    Reminder r;
    r.dueKm = dueKm;
    r.dueOn = std::move(dueOn);
    r.remainingKm = remainingKm;
    r.remainingDays = remainingDays;
    return r;
}

}  // namespace

TEST(Labels, ReminderDueLines) {
    // The row with the smallest qint64 guards the change of sign. Negating
    // -9,223,372,036,854,775,808 overflows, which is undefined for a signed integer, so the
    // expected line shows the largest qint64, ending in 807.
    struct Case {
        const char* what;
        Reminder reminder;
        QStringList english;
    };
    // Each known field gives one line, in the order due distance, due day, distance left, days
    // left. The sign picks the wording and the minus is dropped: -3 days reads "3 days overdue", 0
    // reads "Today", and 1 and -1 take the singular. A due day that cannot be parsed is shown as
    // stored, between the marks, and not left out.
    const Case cases[] = {
        {"nothing known", reminderWith(std::nullopt, std::nullopt, std::nullopt, std::nullopt), {}},
        {"all four, in order",
         reminderWith(15000, QStringLiteral("2024-03-05"), 1250, 12),
         {"Due at 15,000 km", "Due on Mar 5, 2024", "1,250 km to go", "12 days left"}},
        {"overdue", reminderWith(std::nullopt, std::nullopt, -120, -3), {"120 km over", "3 days overdue"}},
        {"due now", reminderWith(std::nullopt, std::nullopt, 0, 0), {"0 km to go", "Today"}},
        {"one day", reminderWith(std::nullopt, std::nullopt, std::nullopt, 1), {"1 day left"}},
        {"one day late", reminderWith(std::nullopt, std::nullopt, std::nullopt, -1), {"1 day overdue"}},
        {"unreadable due day", reminderWith(std::nullopt, QStringLiteral("soon"), std::nullopt, std::nullopt),
         {"Due on " + ltr("soon")}},
        {"most negative distance",
         reminderWith(std::nullopt, std::nullopt, std::numeric_limits<qint64>::min(), std::nullopt),
         {"9,223,372,036,854,775,807 km over"}},
    };
    for (const Case& c : cases) EXPECT_EQ(reminderDueLines(en(), c.reminder), c.english) << c.what;

    // The same reminder in Arabic and French: numbers in each language's
    // form, the zero form of the plural.
    const Reminder r = reminderWith(15000, std::nullopt, -120, 0);
    // The sentence comes from the table but the digits are written by hand, so this pins the
    // number format: Arabic keeps 15,000 with a comma. The -120 km appear as 120, since the
    // sentence itself says they are over.
    EXPECT_EQ(reminderDueLines(ar(), r), (QStringList{ar().remDueKm(ar().unitKm("15,000")),
                                                      ar().remOverKm(ar().unitKm("120")), "اليوم"}));
    const auto fr = lookupAppLocalizations(u"fr");
    // U+202F, a narrow no-break space, parts the thousands in French; in a failure message it
    // looks like an ordinary space.
    EXPECT_EQ(reminderDueLines(*fr, r).first(), fr->remDueKm(fr->unitKm(QString("15") + QChar(0x202F) + "000")));
    EXPECT_EQ(reminderDueLines(*fr, r).last(), "Aujourd'hui");
}

TEST(Labels, ReminderBasis) {
    // A default Reminder has no plan as its basis, so it counts as set by the owner.
    Reminder owner;
    EXPECT_EQ(reminderBasisText(en(), owner), "Set by you");

    Reminder plan;
    plan.basis.type = QStringLiteral("plan");
    plan.basis.source = SourceRef{.title = QStringLiteral("Maker service plan")};
    plan.basis.documentDate = QStringLiteral("2024-03-05");
    EXPECT_EQ(reminderBasisText(en(), plan), "Based on: Maker service plan (document dated Mar 5, 2024)");
    // The plan's title passes through untranslated, while the document's date follows the
    // language: 2024-03-05 becomes "Mar 5, 2024" above and the Arabic form here.
    EXPECT_EQ(reminderBasisText(ar(), plan), ar().remBasisPlan("Maker service plan", "5 آذار 2024"));

    const QString dash(QChar(0x2014));
    Reminder bare;
    // The type alone selects the plan sentence. With neither source nor date, each gap is filled
    // by a bare dash, without the marks that an absent kind has around its dash.
    bare.basis.type = QStringLiteral("plan");
    EXPECT_EQ(reminderBasisText(en(), bare), "Based on: " + dash + " (document dated " + dash + ")");

    Reminder other;
    // The type is compared in its exact case, so "Plan" is not a plan.
    other.basis.type = QStringLiteral("Plan");
    EXPECT_EQ(reminderBasisText(en(), other), "Set by you");
}

namespace {

// Hands a test the BuildContext of a widget that is really in the tree, which the context forms
// need to find the screen's language. The callback runs inside build(), and the widget itself
// draws nothing but an empty box.
class LabelsProbe : public tk::StatelessWidget {
public:
    explicit LabelsProbe(std::function<void(tk::BuildContext&)> f) : f(std::move(f)) {}
    tk::WidgetPtr build(tk::BuildContext& ctx) const override {
        f(ctx);
        return tk::SizedBox({});
    }
    // Runs again on each rebuild, so a callback should assign its results, as the test below does,
    // and not append to them.
    std::function<void(tk::BuildContext&)> f;
};

}  // namespace

TEST(Labels, ContextFormsUseTheScreenLanguage) {
    tk::testing::WidgetTester t({.locale = {"ckb"}, .delegates = {appLocalizationsDelegate()}});
    QStringList lines;
    QString offline;
    // The lambda fills the locals by reference. The expectations can read them straight after this
    // call because the first build has run by then.
    t.pumpWidget(LabelsProbe([&](tk::BuildContext& ctx) {
        lines = reminderDueLines(ctx, reminderWith(12000, QStringLiteral("2024-03-05"), std::nullopt, std::nullopt));
        offline = ownerErrorText(ctx, std::make_exception_ptr(NetworkException("timeout")));
    }));
    const auto ckb = lookupAppLocalizations(u"ckb");
    // The expected lines come from a table looked up directly by language, without a context. A
    // context form that fell back to English would therefore differ in both checks.
    EXPECT_EQ(lines, (QStringList{ckb->remDueKm(ckb->unitKm("12,000")), ckb->remDueOn("5 ئازار 2024")}));
    EXPECT_EQ(offline, ckb->errOffline());
}

}  // namespace labels_test
