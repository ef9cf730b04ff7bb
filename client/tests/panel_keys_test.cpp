/*
 * Feeds typed text and key presses to panel_keys and checks the panel, chat line, carried item and
 * messages that result. The typed and pressed helpers build one frame of input, panel_keys changes
 * the session, and sent_messages shows what left for the server. The flag passed last says whether
 * the game may act on the input: opening needs it, closing by letter does not. Each case gets a
 * new LinkedSession, so no panel or message carries over to the next.
 */
#include "client/game/input/panel_keys.h"

#include <gtest/gtest.h>

#include "client/game/game_session.h"
#include "client/game/inventory/inventory_layout.h"
#include "client/platform/keys.h"
#include "client/tests/play_fixtures.h"

namespace quervel {
namespace {

using testing::LinkedSession;
using testing::pressed;
using testing::sent_messages;
using testing::typed;

TEST(PanelKeys, LettersAndKeysWithNoPanelOpen) {
    struct Case {
        const char* name;
        FrameInput input;
        bool panel_open;
        uint8_t panel;
        std::optional<std::string> chat;
    };
    // When one frame holds several letters, a fixed order decides, not the order of typing:
    // "cmgjb" opens the bag though b came last, "mc" opens the sheet, and a letter beats a slash.
    // A chat of none means there is no chat line at all, which differs from one that is open with
    // nothing in it.
    const Case cases[] = {
        {"b opens the bag", typed("b"), true, panels::Bag, {}},
        {"B too", typed("B"), true, panels::Bag, {}},
        {"c the character sheet", typed("xc"), true, panels::Sheet, {}},
        {"m the map", typed("M"), true, panels::Map, {}},
        {"g the guide", typed("g"), true, panels::Guide, {}},
        {"j the journal", typed("J"), true, panels::Journal, {}},
        {"b wins over the others", typed("cmgjb"), true, panels::Bag, {}},
        {"c before m", typed("mc"), true, panels::Sheet, {}},
        {"b wins over a slash", typed("/b"), true, panels::Bag, {}},
        {"a slash opens a command", typed("/"), false, 0, "/"},
        {"T opens the chat", typed("t", {key::T}), false, 0, ""},
        {"Enter opens the chat", pressed({key::Enter}), false, 0, ""},
        {"other letters do nothing", typed("xyz"), false, 0, {}},
        {"an accented capital is no letter", typed("É"), false, 0, {}},
    };
    for (const Case& c : cases) {
        LinkedSession link;
        GameSession& s = link.session;
        s.carry = carry::CatalogueItem{Block::Stone};  // not possible without a panel; shows it is emptied
        panel_keys(s, c.input, true);
        EXPECT_EQ(s.panel_open, c.panel_open) << c.name;
        EXPECT_EQ(s.panel, c.panel) << c.name;
        EXPECT_EQ(s.chat_line, c.chat) << c.name;
        // Opening a panel queues exactly one sound; opening the chat queues none.
        EXPECT_EQ(s.sounds.size(), c.panel_open ? 1u : 0u) << c.name;
        if (c.panel_open) {
            EXPECT_EQ(s.carry, Carry{carry::None{}}) << c.name;
        }
        // These panels open on the client alone, so nothing goes to the server.
        EXPECT_TRUE(sent_messages(link).empty()) << c.name;

        // The same input on a new session, now with the flag off, must open neither a panel nor
        // the chat.
        LinkedSession inactive;
        panel_keys(inactive.session, c.input, false);
        EXPECT_FALSE(inactive.session.panel_open || inactive.session.chat_line) << c.name;
    }
}

TEST(PanelKeys, TheMapStartsItsPictureAgain) {
    LinkedSession link;
    // Leaves a picture half made, stopped at row 7. Opening the map must drop the pixels and the
    // row together: with only one of them reset, the picture and its progress would no longer
    // agree.
    link.session.map_image.resize(10);
    link.session.map_row = 7;
    panel_keys(link.session, typed("m"), true);
    EXPECT_TRUE(link.session.map_image.empty());
    EXPECT_EQ(link.session.map_row, 0u);
}

TEST(PanelKeys, EachPanelClosesByItsLetterOrEscape) {
    struct Case {
        uint8_t panel;
        const char* closing;
        const char* not_closing;
    };
    // Panels without a letter of their own, such as trade and container, close with b. The third
    // column is a letter that belongs to another panel: it must leave the open one open.
    const Case cases[] = {
        {panels::Bag, "B", "g"},      {panels::CraftingTable, "b", "c"}, {panels::Trade, "b", "m"},
        {panels::Container, "b", "j"}, {panels::Guide, "G", "b"},        {panels::Journal, "j", "b"},
        {panels::Runes, "b", "g"},    {panels::Sheet, "c", "b"},         {panels::Map, "M", "c"},
    };
    for (const Case& c : cases) {
        for (bool escape : {false, true}) {
            LinkedSession link;
            GameSession& s = link.session;
            // Opens the panel directly, since several of these cannot be opened by a letter. The
            // slots and the carried item are filled in afterwards so that closing has something to
            // clear.
            open_panel(s, c.panel);
            if (c.panel == panels::Container) s.container_slots.emplace(27);
            s.carry = carry::FromSlot{3, 1};
            panel_keys(s, escape ? pressed({key::Escape}) : typed(c.not_closing), true);
            if (!escape) {
                EXPECT_TRUE(s.panel_open) << int(c.panel) << " " << c.not_closing;
                panel_keys(s, typed(c.closing), false);  // closes whatever the input's owner
            }
            EXPECT_FALSE(s.panel_open) << int(c.panel);
            EXPECT_EQ(s.panel, 0) << int(c.panel);
            EXPECT_EQ(s.carry, Carry{carry::None{}});
            EXPECT_FALSE(s.container_slots);
            const auto sent = sent_messages(link);
            // Only the container involves the server, so closing it sends one CloseContainer and
            // closing the others sends nothing. Comparing the whole list also catches a message
            // sent twice, or one sent by the letter that should do nothing.
            const std::vector<ClientMessage> expected =
                c.panel == panels::Container ? std::vector<ClientMessage>{client_msg::CloseContainer{}}
                                             : std::vector<ClientMessage>{};
            EXPECT_EQ(sent, expected) << int(c.panel) << " " << escape;
        }
    }
}

TEST(PanelKeys, TextHasLetterLowersOnlyAToZ) {
    EXPECT_TRUE(text_has_letter("aBc", 'b'));
    // In UTF-8 these capitals are bytes above 127. Lowering touches A to Z only, so they are
    // neither changed nor taken for a plain e.
    EXPECT_FALSE(text_has_letter("ÉÈ", 'e'));
    EXPECT_FALSE(text_has_letter("", 'b'));
    EXPECT_EQ(panel_letter(panels::Guide), 'g');
    EXPECT_EQ(panel_letter(panels::Map), 'm');
    EXPECT_EQ(panel_letter(panels::Runes), 'b');
    // A number that is no known panel falls back to b, so every panel has some letter that closes
    // it.
    EXPECT_EQ(panel_letter(200), 'b');
}

}  // namespace
}  // namespace quervel
