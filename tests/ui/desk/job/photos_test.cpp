// A job's photos: the thumbnails and the photo page share one download, the
// stage titles, who may take a photo off, and the removal through the page.
#include "lib/ui/app/route_table.h"
#include "tests/ui/desk/job/job_rig.h"

#include <gtest/gtest.h>

namespace job_photos_test {

using namespace tk::testing;
using djtest::js;

// Builds the answer for job 5, for the card route and for the removal. `photos` is pasted in as it
// stands, so it must be a valid JSON array. `open` sets the status and the flag together: true
// gives "working", false gives "delivered".
std::string job(bool open, const char* photos) {
    return std::string(R"({"id": 5, "no": "J-5", "status": ")") + (open ? "working" : "delivered") + R"(", "open": )" +
           (open ? "true" : "false") + R"(, "photos": )" + photos + "}";
}

// The constructor registers the routes, shows the page of job 5 and settles it, so a test starts
// on a loaded page.
struct Photos {
    djtest::Rig r;
    // Both picture routes add to this one count. Their lambdas hold `this`, so a Photos must stay
    // where it was built.
    int downloads = 0;
    // Only 801 and 802 have picture routes, so `downloads` has a meaning only with the default
    // photos.
    explicit Photos(bool open, std::vector<const char*> may = {"jobs"}, const char* photos = R"([{"id": 801}, {"id": 802, "stage": "after"}])") {
        r.start(std::move(may));
        r.route("GET /shop/jobs/5/card", mtest::FakeAnswer::json(200, js(job(open, photos).c_str())));
        for (const char* line : {"GET /shop/photos/801", "GET /shop/photos/802"})
            r.route(line, [this](const rt::HttpRequest&) {
                ++downloads;
                return mtest::FakeAnswer::status(200, djtest::picture(Qt::darkCyan), {{"content-type", "image/png"}});
            });
        r.show(mer::routePage(mer::PlaceJobPage{.id = 5}));
        r.t.pumpAndSettle();
    }
    WidgetTester& t() { return r.t; }
};

TEST(JobPhotos, OneDownloadForThumbnailAndPage) {
    const auto& l = djtest::en();
    Photos p(true);
    EXPECT_EQ(p.downloads, 2);
    // Photo 801 has no stage and is titled as "before".
    EXPECT_TRUE(p.t().exists(find::descendant(find::byKey("dj-photo-801"), find::text(l.djBefore()))));
    EXPECT_TRUE(p.t().exists(find::descendant(find::byKey("dj-photo-802"), find::text(l.djAfter()))));
    p.t().tap(find::byKey("dj-photo-802"));
    p.t().pumpAndSettle();
    EXPECT_EQ(p.t().routes().last(), QStringLiteral("JobPhotoScreen"));
    // Still one download for each photo: opening 802 asked for nothing new.
    EXPECT_EQ(p.downloads, 2);
    EXPECT_TRUE(p.t().exists(find::byKey("dj-photo-zoom")));
}

TEST(JobPhotos, WhoMayTakeAPhotoOff) {
    struct Case {
        const char* what;
        bool open;
        std::vector<const char*> may;
        bool drop;
    };
    // An open job needs no right at all; a closed one needs "undo", and "jobs" does not replace
    // it.
    const Case cases[] = {{"open job", true, {}, true}, {"closed, no undo", false, {"jobs"}, false}, {"closed with undo", false, {"undo"}, true}};
    for (const Case& c : cases) {
        Photos p(c.open, c.may, R"([{"id": 803}])");
        p.t().tap(find::byKey("dj-photo-803"));
        p.t().pumpAndSettle();
        EXPECT_EQ(p.t().exists(find::byKey("dj-photo-drop")), c.drop) << c.what;
    }
}

TEST(JobPhotos, RemovingClosesThePageAndShowsTheJobWithout) {
    Photos p(true, {"jobs"}, R"([{"id": 804}])");
    // The card route goes on answering with photo 804, so its absence at the end cannot come from
    // loading the card again.
    p.r.route("DELETE /shop/photos/804", mtest::FakeAnswer::json(200, js(job(true, "[]").c_str())));
    p.t().tap(find::byKey("dj-photo-804"));
    p.t().pumpAndSettle();
    p.t().tap(find::byKey("dj-photo-drop"));
    p.t().pumpAndSettle();
    // Refusing comes first: it must leave the page open and send nothing, so the later count of
    // one belongs to the second try alone.
    p.t().tap(find::byKey("confirm-no"));
    p.t().pumpAndSettle();
    EXPECT_EQ(p.t().routes().last(), QStringLiteral("JobPhotoScreen"));
    EXPECT_TRUE(p.r.requests("DELETE /shop/photos/804").empty());
    p.t().tap(find::byKey("dj-photo-drop"));
    p.t().pumpAndSettle();
    p.t().tap(find::byKey("confirm-yes"));
    p.t().pumpAndSettle();
    EXPECT_EQ(p.r.requests("DELETE /shop/photos/804").size(), 1u);
    EXPECT_NE(p.t().routes().last(), QStringLiteral("JobPhotoScreen"));
    EXPECT_FALSE(p.t().exists(find::byKey("dj-photo-804")));
}

}  // namespace job_photos_test
