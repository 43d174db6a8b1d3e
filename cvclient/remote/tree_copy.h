// Copying the selections of both panels, whole directory trees included. An upload walks the
// local tree and makes the missing directories on the server with the create request; a download
// walks the server's listings and makes the local directories. A file that fails is counted and
// the rest go on; a name that the other side cannot hold is reported and skipped, never changed
// into another name. LastTransfer tells how the batch went.
#pragma once

#include <string>
#include <vector>

#include "cvclient/remote/session.h"

namespace corvane::remote {

// Sends the local selection (LocalSel* files and LocalSelDirs trees) into the server's current
// directory; 1 when it is empty, otherwise 0.
int CopyToSer(Session& s);
// Fetches the remote selection (SerSelNames files and SerSelDirs trees) into the local panel's
// directory; 1 when it is empty, otherwise 0.
int CopyFromSer(Session& s);

// The local directory localDir, whole, into the server's current directory under remoteName;
// 0 when every file arrived, otherwise a result code (LastTransfer tells the rest).
int PutTree(Session& s, const std::string& localDir, const std::string& remoteName);
// The remote directory remoteDir (below the server's current directory, components joined by
// "\"), whole, as the local directory localDir; the same result.
int GetTree(Session& s, const std::string& remoteDir, const std::string& localDir);

// The tree nodes chosen for download. The node of the directory that the file list shows is left
// out: its files are chosen in the list.
void SelectDirsForDownload(Session& s, const std::vector<NodeId>& nodes);

// The server's current directory as the panel shows it: below the drive root, components joined
// by "\", empty at the root.
std::string CurrentSerDir(const Session& s);

// The create request makes a directory of this name (the server makes a file of a name with a
// dot), so an upload can make it when the server does not have it.
bool CreatableDirName(const std::string& name);

// The status bar's words on a batch: files, bytes, time, rate and repeated blocks, and for a
// failure how many files did not arrive.
std::string OutcomeText(const TransferSummary& t);

}  // namespace corvane::remote
