// update: carries out "update.dat" of the current directory against an FTP server.
#include <QApplication>

#include "update/update_app.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    corvane::update::CUpdateApp theApp;
    return theApp.Run();
}
