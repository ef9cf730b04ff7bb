/*
 * Checks the chat from typed keys to the message sent. Each case puts a text in the session's
 * chat_line, gives edit_chat_line one frame of input and looks at what is left: a text while the
 * line is open, an empty optional once Enter or Escape has closed it. LinkedSession lets the tests
 * read what went out on the session's outgoing channel.
 */
#include "client/game/input/chat_line.h"

#include <gtest/gtest.h>

#include "client/game/game_session.h"
#include "client/platform/keys.h"
#include "client/tests/play_fixtures.h"

namespace quervel {
namespace {

using testing::LinkedSession;
using testing::pressed;
using testing::sent_messages;
using testing::typed;

TEST(ChatLine, HistoryKeepsTheNewestFifty) {
    LinkedSession link;
    for (int i = 0; i < 53; ++i) push_chat_line(link.session, std::to_string(i));
    ASSERT_EQ(link.session.chat.size(), 50u);
    EXPECT_EQ(link.session.chat.front().text, "3");
    EXPECT_EQ(link.session.chat.back().text, "52");
}

// The limit is 200 characters, not bytes: 199 letters and one é make 201 bytes and still fit, and
// the second é is dropped.
TEST(ChatLine, TypingCountsCharactersAndDropsControls) {
    struct Case {
        const char* name;
        std::string before;
        FrameInput input;
        std::string after;
    };
    const std::string full(200, 'a');
    // On a full line the z is refused before Backspace applies, leaving 199 a's; the other order
    // would end in z. The split literals stop a hex escape from swallowing the letter after it.
    const Case cases[] = {
        {"205 letters keep 200", "", typed(std::string(205, 'x')), std::string(200, 'x')},
        {"the limit first, then Backspace", full, typed("z", {key::Backspace}), std::string(199, 'a')},
        {"one Backspace a frame", "abc", pressed({key::Backspace, key::Backspace, key::Backspace}), "ab"},
        {"Backspace on an empty line", "", pressed({key::Backspace}), ""},
        {"Backspace takes a whole character", "é", pressed({key::Backspace}), ""},
        {"controls dropped", "", typed("a\tb\nc\x7f" "d\u0085e\u009f" "f\x01"), "abcdef"},
        {"é is one character", std::string(199, 'a'), typed("éé"), std::string(199, 'a') + "é"},
        {"ill-formed bytes dropped", "", typed("a\xff\xc3" "b"), "ab"},
    };
    for (const Case& c : cases) {
        LinkedSession link;
        link.session.chat_line = c.before;
        edit_chat_line(link.session, c.input);
        ASSERT_TRUE(link.session.chat_line) << c.name;
        EXPECT_EQ(*link.session.chat_line, c.after) << c.name;
    }
}

// Text typed in the same frame joins the line before Enter sends it, so "/aide" and " x" go out as
// one message. Trimming also removes the no-break space, and a line with nothing left closes
// without sending.
TEST(ChatLine, EnterSendsTheTrimmedLineAndEscapeCloses) {
    struct Case {
        const char* name;
        std::string line;
        FrameInput input;
        std::vector<ClientMessage> sent;
    };
    const Case cases[] = {
        {"Enter", "  salut à tous \u00a0", pressed({key::Enter}), {client_msg::Chat{"salut à tous"}}},
        {"keypad Enter, with the last letter typed", "/aide", typed(" x", {key::NumpadEnter}),
         {client_msg::Chat{"/aide x"}}},
        {"only spaces", "    ", pressed({key::Enter}), {}},
        {"Escape", "bonjour", pressed({key::Escape}), {}},
    };
    for (const Case& c : cases) {
        LinkedSession link;
        link.session.chat_line = c.line;
        edit_chat_line(link.session, c.input);
        EXPECT_FALSE(link.session.chat_line) << c.name;
        EXPECT_EQ(sent_messages(link), c.sent) << c.name;
    }
    LinkedSession link;
    send_chat(link.session.outgoing, "/heure");
    EXPECT_EQ(sent_messages(link), (std::vector<ClientMessage>{client_msg::Chat{"/heure"}}));
    link.sent->close();
    send_chat(link.session.outgoing, "perdu");  // a closed channel is not an error
}

}  // namespace
}  // namespace quervel
