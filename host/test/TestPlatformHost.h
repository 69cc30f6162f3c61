// What the toolkit-free host records of start-up, messages, the platform chooser, the
// configuration dialog, the clipboard and the configuration-window hooks, and the answers
// a test scripts for them. Implemented with the rest of the test host (TestHost.cpp).

#ifndef OVRIX_TESTPLATFORMHOST_H
#define OVRIX_TESTPLATFORMHOST_H

#include <string>
#include <vector>

namespace TestPlatformHost {

struct MsgBox {
    std::string text;
    bool critical = false;
};

struct ChooserAnswer {
    bool accept = false; // false: the user cancels
    int pos = 0;         // the row chosen
    bool newWindow = false;
};

struct ConfigTabCall {
    std::string what; // "add", "remove", "optFile", "radio"
    int tabId = 0;
    std::string text; // caption, file name or the selector's caption
    int column = 0;
    std::vector<std::string> selected; // values of the selected radio items
};

// Clears every record and scripted answer.
void reset();

const std::vector<MsgBox>& msgBoxes();
int quitRequests();

void setDefaultPlatform(const std::string& objName);
// Answers of the chooser, first in first out; with none queued the user cancels.
void pushChooserAnswer(const ChooserAnswer& answer);
// The preselected row of each chooser call, in order.
const std::vector<int>& chooserCalls();
void setChooseConfigurationAnswer(bool accept);

const std::vector<ConfigTabCall>& configTabCalls();
std::string runFileName();
std::string clipboardText();
void setClipboardText(const std::string& text);

} // namespace TestPlatformHost

#endif // OVRIX_TESTPLATFORMHOST_H
