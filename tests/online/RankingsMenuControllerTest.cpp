// The leaderboards page against a backend the test answers by hand.
#include "content/menu/MenuPages.h"
#include "online/RankingsMenuController.h"
#include "online/rankingScroll.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiFactory.h"
#include "support/FakeBackend.h"
#include "support/GameFixture.h"

namespace lapida {
namespace {

using services::LeaderboardEntry;
using services::LeaderboardResult;

// Fixture that builds the rankings page on a bare canvas and connects its controller to a fake
// backend. Requests pile up in `backend.boards` until a test removes one with `take()` and answers
// it through `ok` or `fail`, so each test decides the order in which answers arrive. `cell()` and
// `label()` then read back the text the page shows.
class RankingsTest : public testing::GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        GameObject& canvas = ui::makeCanvas(engine, "Canvas");
        GameObject& page = ui::makeRect(canvas, "PaginaRankings", ui::Place::centre({0, 0}, {1480, 740}));
        content::buildRankingPage(engine, page);
        ctl = page.getComponent<RankingsMenuController>();
        scroll = page.getComponent<rankingScroll>();
        // Both hooks must be set before `frames(1)`: that frame sends the opening requests the
        // tests find waiting, and they reach the fake only through `backend`.
        ctl->backend = [this]() -> services::BackendService* { return &backend; };
        ctl->listo = [] { return true; };
        frames(1);
    }
    std::string cell(int map, int row, const char* col) {
        // Rows count from 1 within their map, so map 1, row 4 is `FilaMapa1_4`.
        GameObject* f = engine.findIncludingInactive("FilaMapa" + std::to_string(map) + "_" + std::to_string(row));
        return f->findChild(col)->getComponent<Text>()->text();
    }
    std::string label(const std::string& name) { return engine.findIncludingInactive(name)->getComponent<Text>()->text(); }
    /// Answers the oldest request of the given kind.
    testing::FakeBackend::BoardCall take(bool around) {
        // Searching from the front gives the oldest match, so two takes of one kind return them in
        // the order they were sent.
        for (auto it = backend.boards.begin(); it != backend.boards.end(); ++it)
            if (it->around == around) {
                // Moved out before the erase, which destroys the element and invalidates `it`.
                auto c = std::move(*it);
                backend.boards.erase(it);
                return c;
            }
        // `ADD_FAILURE` doesn't stop the test, so an empty call is still returned to the caller.
        ADD_FAILURE() << "no such request";
        return {};
    }
    static LeaderboardResult board(std::vector<LeaderboardEntry> rows) { return {std::move(rows)}; }

    testing::FakeBackend backend;
    RankingsMenuController* ctl = nullptr;
    rankingScroll* scroll = nullptr;
};

TEST_F(RankingsTest, OpeningShowsMapOneAndAskedForTheTopAndThePlayersOwnRow) {
    EXPECT_EQ(ctl->mapSelected, 1);
    EXPECT_EQ(ctl->selectedNow, 1);
    EXPECT_FLOAT_EQ(ctl->buttonMap1->transform().localScale().x, 0.8f);
    EXPECT_FLOAT_EQ(ctl->buttonMap2->transform().localScale().x, 1.0f);
    ASSERT_EQ(backend.boards.size(), 3u);
    auto own = take(true);
    EXPECT_EQ(own.statistic, "Map1_Puntuation");
    EXPECT_EQ(own.count, 1);
    EXPECT_FALSE(own.playerId);
    auto ownTime = take(true);
    EXPECT_EQ(ownTime.statistic, "Map1_Time");
    auto top = take(false);
    EXPECT_EQ(top.statistic, "Map1_Puntuation");
    EXPECT_EQ(top.count, 8);

    // Positions arrive counted from zero, so 41 is shown as 42. The time below is in seconds: 65
    // becomes one minute and 5, padded to `05`.
    own.ok(board({{"Ana", "p-ana", 41, 1200}}));
    ownTime.ok(board({{"Ana", "p-ana", 3, 65}}));
    EXPECT_EQ(label("PosicionPropiaMapa1"), "42");
    EXPECT_EQ(label("NombrePropioMapa1"), "Ana");
    EXPECT_EQ(label("PuntosPropiosMapa1"), "1200");
    EXPECT_EQ(label("TiempoPropioMapa1"), "1min 05s");
}

TEST_F(RankingsTest, FewerThanEightPlayersLeaveDashesOnceEveryTimeIsIn) {
    // The two own-row requests are also of the `around` kind; they are removed first so that later
    // takes return the per-player time requests.
    take(true);
    take(true);
    take(false).ok(board({{"Ana", "p1", 0, 300}, {"Bea", "p2", 1, 200}, {"Carla", "p3", 2, 100}}));
    ASSERT_EQ(backend.boards.size(), 3u) << "one time request per top player";
    auto t1 = take(true), t2 = take(true), t3 = take(true);
    EXPECT_EQ(t1.statistic, "Map1_Time");
    EXPECT_EQ(t1.playerId, "p1");
    EXPECT_EQ(t3.playerId, "p3");
    // Carla is eighth by time but stays in row 3, because the points board sets the rows. Her time
    // of 0 is a real value and shows as `0min 00s`, not a dash.
    t3.ok(board({{"Carla", "p3", 7, 0}}));
    t1.ok(board({{"Ana", "p1", 0, 3600}}));
    EXPECT_EQ(cell(1, 1, "UsernameText"), " - ") << "not written until every time has arrived";
    t2.ok(board({{"Bea", "p2", 4, 75}}));
    EXPECT_EQ(cell(1, 1, "UsernameText"), "Ana");
    EXPECT_EQ(cell(1, 1, "PuntuationText"), "300");
    // Minutes don't roll over into hours: 3600 s is 60 minutes.
    EXPECT_EQ(cell(1, 1, "TimeText"), "60min 00s");
    EXPECT_EQ(cell(1, 2, "TimeText"), "1min 15s");
    EXPECT_EQ(cell(1, 3, "TimeText"), "0min 00s");
    for (int row = 4; row <= 8; ++row)
        for (const char* col : {"UsernameText", "PuntuationText", "TimeText"}) EXPECT_EQ(cell(1, row, col), " - ");
}

TEST_F(RankingsTest, AMapNobodyPlayedAsksNoTimesAndKeepsTheRows) {
    take(true);
    take(true);
    GameObject* f = engine.findIncludingInactive("FilaMapa1_1");
    // A marker unlike the default dash, so a row left alone can be told from one rewritten with
    // dashes.
    f->findChild("UsernameText")->getComponent<Text>()->setText("antes");
    take(false).ok(board({}));
    EXPECT_TRUE(backend.boards.empty());
    EXPECT_EQ(cell(1, 1, "UsernameText"), "antes");
}

TEST_F(RankingsTest, TwoPlayersOfOneNameEachKeepTheirOwnTime) {
    take(true);
    take(true);
    take(false).ok(board({{"Sam", "p1", 0, 500}, {"Sam", "p2", 1, 400}}));
    auto t1 = take(true), t2 = take(true);
    // Answered in reverse and with swapped time positions, so neither arrival order, rank nor name
    // can pair a time with its row; only the player id does.
    t2.ok(board({{"Sam", "p2", 9, 30}}));
    t1.ok(board({{"Sam", "p1", 2, 90}}));
    EXPECT_EQ(cell(1, 1, "TimeText"), "1min 30s");
    EXPECT_EQ(cell(1, 2, "TimeText"), "0min 30s");
}

TEST_F(RankingsTest, TheTabOfTheShownMapFetchesNothingAndTheOtherSlidesToIt) {
    // Drops the opening's three requests, so whatever is queued afterwards comes from the tabs.
    backend.boards.clear();
    scroll->Map1();
    EXPECT_TRUE(backend.boards.empty());
    scroll->Map2();
    ASSERT_EQ(backend.boards.size(), 3u);
    EXPECT_EQ(backend.boards[0].statistic, "Map2_Puntuation");
    EXPECT_EQ(backend.boards[1].statistic, "Map2_Time");
    EXPECT_EQ(backend.boards[2].statistic, "Map2_Puntuation");
    EXPECT_FLOAT_EQ(ctl->buttonMap2->transform().localScale().x, 0.8f);
    EXPECT_FLOAT_EQ(ctl->buttonMap1->transform().localScale().x, 1.0f);
    // Gives the slide time to finish: the panel rests at x = -1500 for map 2 and at 0 for map 1.
    seconds(1);
    EXPECT_FLOAT_EQ(scroll->panel->anchoredPosition.x, -1500);
    // An answer for map 1 arriving now is written where the player looks: map 2's labels.
    take(true).ok(board({{"Ana", "p-ana", 0, 9}}));
    EXPECT_EQ(label("PuntosPropiosMapa2"), "9");
    backend.boards.clear();
    scroll->Map2();
    EXPECT_TRUE(backend.boards.empty());
    scroll->Map1();
    seconds(1);
    EXPECT_FLOAT_EQ(scroll->panel->anchoredPosition.x, 0);
}

TEST_F(RankingsTest, AFailedOwnRowIsLoggedWithTheServicesMessage) {
    // The log counters are shared by the whole process, so errors from earlier code must not add
    // to this count.
    Log::resetCounts();
    // The first take is the points request and the second the time request, so only "boom" counts
    // as an error.
    take(true).fail(services::BackendError{"boom", "x", 500, false, ""});
    take(true).fail(services::BackendError{"bang", "x", 500, false, ""});
    EXPECT_EQ(Log::errorCount(), 1) << "the points request is an error, the time one information";
    EXPECT_EQ(label("PuntosPropiosMapa1"), " - ");
}

}  // namespace
}  // namespace lapida
