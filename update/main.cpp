// update: carries out "update.dat" of the current directory against an FTP server.
#include <QApplication>

#include "corvane_version.h"
#include "update/update_app.h"

namespace {

const char kHelp[] =
    "Usage: update\n"
    "  or:  update --help | --version\n"
    "\n"
    "The FTP update shell: carries out the commands of update.dat in the current directory\n"
    "against the FTP server of a board, whose IPv4 address, user name and password are\n"
    "entered in its window. See update(1).\n";

}  // namespace

int main(int argc, char* argv[]) {
    // Answered before Qt starts, so that they need no display.
    if (corvane::AnswerInfoOption(argc, argv, "update", kHelp)) return 0;
    QApplication app(argc, argv);
    corvane::update::CUpdateApp theApp;
    return theApp.Run();
}
