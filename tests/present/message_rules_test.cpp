// The message boxes' rules both front ends draw by: the buttons a box shows
// and their order whatever order they are asked for in, the result Enter,
// Escape and the close box give, the letters that answer without Alt, the
// titles by kind, and the error box's full stop.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "present/message_rules.h"

namespace arvento::present {
namespace {

std::vector<std::string> captions(MsgButtons buttons)
{
    std::vector<std::string> out;
    for (const ButtonKind& kind : ButtonsShown(buttons))
        out.push_back(kind.caption);
    return out;
}

TEST(MessageRules, ButtonsStandInTheirOrderAndEnterAndEscapeChoose)
{
    const struct Case {
        MsgButtons buttons;
        std::vector<std::string> shown;
        int enter;
        int escape;
    } cases[] = {
        {mbOK, {"OK"}, mrOk, mrOk},
        {mbOK | mbCancel, {"OK", "Cancel"}, mrOk, mrCancel},
        {mbCancel | mbOK, {"OK", "Cancel"}, mrOk, mrCancel},
        {mbYes | mbNo, {"&Yes", "&No"}, mrYes, mrNo},
        {mbNo | mbYes, {"&Yes", "&No"}, mrYes, mrNo},
        {mbYes | mbNo | mbCancel, {"&Yes", "&No", "Cancel"}, mrYes, mrCancel},
        // OK is the default even where Yes stands before it.
        {mbYes | mbOK, {"&Yes", "OK"}, mrOk, mrOk},
        // The overwrite question.
        {mbYesToAll | mbNoToAll | mbNo | mbYes, {"&Yes", "&No", "N&o to All", "Yes to &All"}, mrYes, mrNo},
        // Neither OK nor Yes: the first button is the default, and Escape
        // without Cancel, No or OK still gives Cancel.
        {mbRetry | mbAbort | mbIgnore, {"&Abort", "&Retry", "&Ignore"}, mrAbort, mrCancel},
        {mbHelp | mbAll, {"&All", "&Help"}, mrAll, mrCancel},
        {mbNo | mbHelp, {"&No", "&Help"}, mrNo, mrNo},
        {0, {}, mrNone, mrCancel},
        {mbYes | mbNo | mbOK | mbCancel | mbAbort | mbRetry | mbIgnore | mbAll | mbNoToAll | mbYesToAll | mbHelp,
         {"&Yes", "&No", "OK", "Cancel", "&Abort", "&Retry", "&Ignore", "&All", "N&o to All", "Yes to &All", "&Help"},
         mrOk,
         mrCancel},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.buttons);
        EXPECT_EQ(captions(c.buttons), c.shown);
        EXPECT_EQ(EnterResult(c.buttons), c.enter);
        EXPECT_EQ(EscapeResult(c.buttons), c.escape);
    }
    // The close box gives Cancel whatever the buttons, also where there is none.
    EXPECT_EQ(kCloseBoxResult, mrCancel);
}

TEST(MessageRules, EachButtonGivesItsOwnResultAndLetter)
{
    const struct Case {
        MsgButton button;
        int result;
        char letter;
        bool forAll;
    } cases[] = {
        {mbYes, mrYes, 'Y', false},          {mbNo, mrNo, 'N', false},       {mbOK, mrOk, 0, false},
        {mbCancel, mrCancel, 0, false},      {mbAbort, mrAbort, 'A', false}, {mbRetry, mrRetry, 'R', false},
        {mbIgnore, mrIgnore, 'I', false},    {mbAll, mrAll, 'A', true},      {mbNoToAll, mrNoToAll, 'O', true},
        {mbYesToAll, mrYesToAll, 'A', true}, {mbHelp, mrHelp, 'H', false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        const std::vector<ButtonKind> shown = ButtonsShown(c.button);
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].button, c.button);
        EXPECT_EQ(shown[0].result, c.result);
        EXPECT_EQ(LetterOf(shown[0]), c.letter);
        EXPECT_EQ(shown[0].forAll, c.forAll);
    }
}

TEST(MessageRules, TitlesByKind)
{
    EXPECT_EQ(TitleFor(DlgType::Warning), "Warning");
    EXPECT_EQ(TitleFor(DlgType::Error), "Error");
    EXPECT_EQ(TitleFor(DlgType::Information), "Information");
    EXPECT_EQ(TitleFor(DlgType::Confirmation), "Confirmation");
    EXPECT_EQ(TitleFor(DlgType::Custom), "Arvento 2.3");
}

TEST(MessageRules, APositionLeftNegativeIsCentred)
{
    const struct Case {
        int given;
        int placed;
    } cases[] = {{0, 0}, {150, 150}, {-1, -1}, {-300, -1}};
    for (const Case& c : cases)
        EXPECT_EQ(RequestedCoordinate(c.given), c.placed) << c.given;
}

TEST(MessageRules, ErrorBoxAddsAFullStopAfterACharacterThatSortsAfterIt)
{
    const struct Case {
        std::string message;
        std::string shown;
    } cases[] = {
        {"Unable to write to /x/arvento.ini", "Unable to write to /x/arvento.ini."},
        {"Disk full.", "Disk full."},
        {"Really?", "Really?."},
        {"Done!", "Done!"}, // "!" sorts before "."
        {"Path /a/", "Path /a/."}, // "/" sorts just after "."
        {"Dash -", "Dash -"}, // "-" sorts just before "."
        {"Closing )", "Closing )"},
        {"Count 7", "Count 7."},
        {"line\r\n", "line\r\n"},
        {"Ends in \xc3\xa9", "Ends in \xc3\xa9."}, // UTF-8: its last byte sorts after "."
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ErrorBoxText(c.message), c.shown) << c.message;
    // The rule on a character's code, as the Qt front end applies it.
    EXPECT_TRUE(WantsFullStop(U'\u00e9'));
    EXPECT_TRUE(WantsFullStop(U'/'));
    EXPECT_FALSE(WantsFullStop(U'.'));
    EXPECT_FALSE(WantsFullStop(U'-'));
}

} // namespace
} // namespace arvento::present
