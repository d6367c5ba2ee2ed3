// The About dialog under Wine: dialog 103 from the embedded resources with
// AboutDialogProc. The shell's open action goes through its seam, so that the
// links' requests are seen without starting a browser or a mail program.
#include <windows.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/product.h"
#include "resources/dialog_ids.h"
#include "shell/about_dialog.h"
#include "shell/config_dialog.h"
#include "snow/snow_saver.h"
#include "tests/shell/dialog_test_support.h"

namespace {

// Global because RecordOpen is a plain function with no fixture to write to; SetUp empties it for
// each test.
std::vector<std::string> openRequests;
// Storing a std::string copies the text, so the record does not depend on the caller's buffer.
void RecordOpen(const char* target) { openRequests.push_back(target); }

class AboutDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = gApplication;
    saver_ = std::make_unique<SnowSaver>();
    gApplication = saver_.get();
    openRequests.clear();
    shell::testing::UseOpenRequestSink(RecordOpen);
  }
  // The window goes first, while gApplication still points to a live saver for the messages its
  // destruction sends. The old pointer is back before the fixture frees the saver.
  void TearDown() override {
    if (dialog_) DestroyWindow(dialog_);
    dialogs::Pump();
    gApplication = previous_;
    shell::testing::UseOpenRequestSink(nullptr);
  }
  // Modeless, so that control returns to the test with the dialog open. Showing, updating and
  // pumping let it paint before a test reads pixels.
  HWND Open() {
    dialog_ = CreateDialogParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDD_ABOUT), nullptr, AboutDialogProc, 0);
    EXPECT_NE(dialog_, nullptr);
    ShowWindow(dialog_, SW_SHOWNORMAL);
    UpdateWindow(dialog_);
    dialogs::Pump();
    return dialog_;
  }
  // SendMessage returns only after the dialog has handled the command, so its effects can be
  // checked on the next line.
  void Command(int id, WORD code) {
    SendMessageA(dialog_, WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(GetDlgItem(dialog_, id)));
  }

  BasicScreenSaver* previous_ = nullptr;
  std::unique_ptr<SnowSaver> saver_;
  HWND dialog_ = nullptr;
};

// Places and sizes are in dialog units. typeMask selects the style bits that tell the kind of
// control, and type is the value they must have.
struct ExpectedControl {
  const char* className;
  int id;
  std::string text;
  int x, y, width, height;
  DWORD typeMask;
  DWORD type;
  DWORD notify;  // SS_NOTIFY for the links, 0 for the others
};

TEST_F(AboutDialogTest, FrameAndControls) {
  Open();
  EXPECT_EQ(dialogs::TextOf(dialog_), "About");
  const DWORD style = dialogs::StyleOf(dialog_);
  const DWORD frame = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
  EXPECT_EQ(style & frame, frame);
  RECT client;
  GetClientRect(dialog_, &client);
  // Converted through the dialog itself, because the size of a dialog unit in pixels depends on
  // its font.
  const RECT size = dialogs::DialogUnitsToPixels(dialog_, 0, 0, 246, 201);
  EXPECT_EQ(client.right, size.right);
  EXPECT_EQ(client.bottom, size.bottom);

  const ExpectedControl expectedControls[] = {
      {"Button", IDOK, "Done", 185, 180, 50, 14, BS_TYPEMASK, BS_DEFPUSHBUTTON, 0},
      {"Static", 0xFFFF, "Frostel Screen Saver by Quarlen", 10, 15, 155, 10, SS_TYPEMASK, SS_LEFT, 0},
      {"Static", 0xFFFF, "Website:", 10, 90, 30, 8, SS_TYPEMASK, SS_LEFT, 0},
      {"Static", IDC_WEB_LINK, "quarlen.example/frostel", 45, 90, 115, 8, SS_TYPEMASK, SS_LEFT, SS_NOTIFY},
      {"Static", 0xFFFF, "Email:", 10, 100, 30, 8, SS_TYPEMASK, SS_LEFT, 0},
      {"Static", IDC_MAIL_LINK, kFeedbackMailAddress, 45, 100, 110, 8, SS_TYPEMASK, SS_LEFT, SS_NOTIFY},
  };
  const std::vector<HWND> children = dialogs::Children(dialog_);
  // A wrong count ends the test here, since the loop uses one index for both lists.
  ASSERT_EQ(children.size(), sizeof(expectedControls) / sizeof(expectedControls[0]));
  for (std::size_t i = 0; i < children.size(); ++i) {
    const ExpectedControl& want = expectedControls[i];
    const std::string what = "control " + std::to_string(i) + " (" + want.text + ")";
    EXPECT_EQ(GetDlgCtrlID(children[i]), want.id) << what;
    EXPECT_STREQ(dialogs::ClassOf(children[i]).c_str(), want.className) << what;
    EXPECT_EQ(dialogs::TextOf(children[i]), want.text) << what;
    const DWORD controlStyle = dialogs::StyleOf(children[i]);
    EXPECT_EQ(controlStyle & want.typeMask, want.type) << what;
    // The low style bits belong to each window class: the bit of SS_NOTIFY means BS_LEFT on a
    // button, so only statics are checked.
    if (std::string(want.className) == "Static") {
      EXPECT_EQ(controlStyle & SS_NOTIFY, want.notify) << what;
    }
    const RECT expected = dialogs::DialogUnitsToPixels(dialog_, want.x, want.y, want.width, want.height);
    const RECT actual = dialogs::ClientRectOf(dialog_, children[i]);
    EXPECT_EQ(actual.left, expected.left) << what;
    EXPECT_EQ(actual.top, expected.top) << what;
    EXPECT_EQ(actual.right, expected.right) << what;
    EXPECT_EQ(actual.bottom, expected.bottom) << what;
  }
}

TEST_F(AboutDialogTest, LinkTextsShowWhatTheLinksOpen) {
  Open();
  // The web link shows the page's address without its scheme.
  const std::string shown = dialogs::TextOf(GetDlgItem(dialog_, IDC_WEB_LINK));
  EXPECT_EQ("https://" + shown + "/", std::string(kProductWebPage));
  EXPECT_EQ(dialogs::TextOf(GetDlgItem(dialog_, IDC_MAIL_LINK)), kFeedbackMailAddress);
}

TEST_F(AboutDialogTest, MailLinkStartsAFeedbackMailWithTheTitle) {
  Open();
  Command(IDC_MAIL_LINK, STN_CLICKED);
  Command(IDC_MAIL_LINK, STN_DBLCLK);  // any notification
  ASSERT_EQ(openRequests.size(), 2u);
  // The subject is the saver's title with the word Comment after it, its spaces left unescaped.
  EXPECT_EQ(openRequests[0],
            std::string("mailto:") + kFeedbackMailAddress + "?SUBJECT=Frostel Screen Saver v1.0 Comment");
  EXPECT_EQ(openRequests[1], openRequests[0]);
  EXPECT_TRUE(IsWindowVisible(dialog_));
}

TEST_F(AboutDialogTest, WebLinkOpensTheWebPage) {
  Open();
  // A real click on the link text reaches the dialog as a command.
  HWND link = GetDlgItem(dialog_, IDC_WEB_LINK);
  // Pressed and released inside the control, at (2, 2) of its own client area. A static with
  // SS_NOTIFY reports the click to its parent as WM_COMMAND.
  SendMessageA(link, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
  SendMessageA(link, WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
  // The dialog acts on any notification, so one click may bring more than one request; each must
  // be for the page.
  ASSERT_GE(openRequests.size(), 1u);
  for (const std::string& request : openRequests) EXPECT_EQ(request, kProductWebPage);
}

TEST(FeedbackMailLink, IsCutToTheBuffer) {
  // The limit counts characters without the terminator, hence the extra byte.
  char link[kMaxMailLinkLength + 1];
  const std::string title(2000, 'T');
  FeedbackMailLink("a@b.example", title.c_str(), link, sizeof(link));
  EXPECT_EQ(std::string(link).size(), kMaxMailLinkLength);
  // The part before the title is 7 + 11 + 9 = 27 characters long, so the cut falls in the title
  // and the address stays whole.
  EXPECT_EQ(std::string(link).substr(0, 27), "mailto:a@b.example?SUBJECT=");
  // Written over the longer link, so the comparison holds only if the text is terminated at its
  // own end.
  FeedbackMailLink("a@b.example", "My Saver", link, sizeof(link));
  EXPECT_STREQ(link, "mailto:a@b.example?SUBJECT=My Saver Comment");
}

TEST_F(AboutDialogTest, LinksAreBlueOnTheFaceColour) {
  Open();
  HDC dc = CreateCompatibleDC(nullptr);
  for (int id : {IDC_WEB_LINK, IDC_MAIL_LINK}) {
    // Marker colours: if the handler leaves one alone, it shows up in the checks below as RGB(1,
    // 2, 3) or RGB(4, 5, 6).
    SetTextColor(dc, RGB(1, 2, 3));
    SetBkColor(dc, RGB(4, 5, 6));
    const LRESULT brush = SendMessageA(dialog_, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                                       reinterpret_cast<LPARAM>(GetDlgItem(dialog_, id)));
    // System colour brushes are shared and must not be deleted, so the handler has nothing to
    // free.
    EXPECT_EQ(brush, reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE))) << id;
    EXPECT_EQ(GetTextColor(dc), RGB(0, 0, 255)) << id;
    EXPECT_EQ(GetBkColor(dc), GetSysColor(COLOR_BTNFACE)) << id;
  }
  DeleteDC(dc);

  // On the screen: blue text in the links, none in the other statics, all on
  // the face colour.
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  const std::vector<HWND> children = dialogs::Children(dialog_);
  for (HWND child : children) {
    if (dialogs::ClassOf(child) != "Static") continue;
    const bool isLink = GetDlgCtrlID(child) == IDC_WEB_LINK || GetDlgCtrlID(child) == IDC_MAIL_LINK;
    const RECT r = dialogs::ClientRectOf(dialog_, child);
    int blue = 0, other = 0;
    for (int y = r.top; y < r.bottom; ++y) {
      for (int x = r.left; x < r.right; ++x) {
        const COLORREF c = dialogs::PixelAt(dialog_, x, y);
        if (c == RGB(0, 0, 255)) {
          ++blue;
        } else if (c != face) {
          ++other;
        }
      }
    }
    // The text is left-aligned, so the last pixel of the control lies beyond it and shows that the
    // background is filled to the edge.
    EXPECT_EQ(dialogs::PixelAt(dialog_, r.right - 1, r.bottom - 1), face) << dialogs::TextOf(child);
    // The counts are floors because glyph shapes vary with the font. Links are not checked for
    // other colours, since smoothing may blend blue with the face.
    if (isLink) {
      EXPECT_GT(blue, 20) << dialogs::TextOf(child);
    } else {
      EXPECT_EQ(blue, 0) << dialogs::TextOf(child);
      EXPECT_GT(other, 20) << dialogs::TextOf(child);
    }
  }
}

TEST_F(AboutDialogTest, DoneEscapeAndTheCloseBoxEndTheDialogWithTheirId) {
  struct Case {
    const char* how;
    std::function<void(HWND)> close;
    // What DialogBoxParam returns. The close box gives IDCANCEL because the default dialog
    // handling turns WM_CLOSE into that command.
    INT_PTR result;
  };
  const Case cases[] = {
      {"Done", [](HWND about) { dialogs::Click(about, IDOK); }, IDOK},
      {"Escape",
       [](HWND about) {
         // What the dialog manager sends for the Escape key.
         SendMessageA(about, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
       },
       IDCANCEL},
      {"close box", [](HWND about) { SendMessageA(about, WM_SYSCOMMAND, SC_CLOSE, 0); }, IDCANCEL},
  };
  for (const Case& c : cases) {
    // Arranged beforehand, because the modal call below returns only once the dialog has ended;
    // the closing action has to run inside its loop.
    dialogs::WhenDialogShows(nullptr, c.close);
    const INT_PTR result =
        DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDD_ABOUT), nullptr, AboutDialogProc, 0);
    EXPECT_EQ(result, c.result) << c.how;
  }
}

TEST_F(AboutDialogTest, NoApplicationObjectMeansNothingHappens) {
  Open();
  gApplication = nullptr;
  Command(IDC_WEB_LINK, STN_CLICKED);
  HDC dc = CreateCompatibleDC(nullptr);
  // Called directly: through SendMessage the default handling would answer with a brush of its own
  // and hide the procedure's 0.
  EXPECT_EQ(AboutDialogProc(dialog_, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                            reinterpret_cast<LPARAM>(GetDlgItem(dialog_, IDC_WEB_LINK))),
            0);
  DeleteDC(dc);
  EXPECT_TRUE(openRequests.empty());
  // Set again before TearDown destroys the window, so the dialog's last messages find the saver.
  gApplication = saver_.get();
}

}  // namespace
