// The revive panel says what the coins can do: short of the price its coins button is greyed,
// cannot be pressed and tells how many the player has.
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "run/PanelRevivir.h"
#include "support/GameFixture.h"

namespace lapida {
namespace {

class PanelRevivirTest : public testing::GameFixture {
  protected:
    void SetUp() override {
        GameFixture::SetUp();
        GameObject& p = engine.createObject("PanelRevivir");
        panel = &p.addComponent<PanelRevivir>();
        GameObject& b = engine.createObject("BotonMonedas", &p);
        panel->botonMonedas = &b.addComponent<Button>();
        panel->fondoMonedas = &b.addComponent<Image>();
        panel->textoMonedas = &engine.createObject("Text", &b).addComponent<Text>();
        panel->precio = 750;
        p.setActive(false);
        frames(1);
    }
    PanelRevivir* panel = nullptr;
};

TEST_F(PanelRevivirTest, TheCoinsButtonTellsTheTruth) {
    struct Row {
        int monedas;
        bool puede;
        const char* dice;
    };
    // Buying needs strictly more than the price, as the run controller checks.
    for (Row r : {Row{2000, true, "750"}, Row{751, true, "750"}, Row{750, false, "(tienes 750)"},
                  Row{12, false, "(tienes 12)"}}) {
        dj->monedas = r.monedas;
        panel->gameObject().setActive(true);
        EXPECT_EQ(panel->botonMonedas->interactable, r.puede) << r.monedas;
        EXPECT_NE(panel->textoMonedas->text().find(r.dice), std::string::npos)
            << r.monedas << ": " << panel->textoMonedas->text();
        EXPECT_EQ(panel->fondoMonedas->color().r < 1, !r.puede) << r.monedas;
        panel->gameObject().setActive(false);
    }
}

}  // namespace
}  // namespace lapida
