/*
 * Builds the run checks' messages. The missing-directory texts come from one template filled with
 * a kind, so the source and destination messages differ only in that word.
 */
#include "present/run_checks.h"

namespace arvento::present {

namespace {

std::string directoryNotFound(const std::string& kind)
{
    // kind appears twice: "Source Directory Not Found." opens the text and "...on Source
    // Directory." closes it.
    return kind
           + " Directory Not Found.\r\n"
             "\r\n"
             "Possible Reasons:\r\n"
             "\r\n"
             "1) Media not present. If removable media, please reinsert or reconnect.\r\n"
             "\r\n"
             "2) Directory Renamed or Moved by User.\r\n"
             "If this is the case, please right click on set name and chose edit set option.\r\n"
             "Select a different location on "
           + kind + " Directory.";
}

} // namespace

std::string SourceNotFoundMessage()
{
    return directoryNotFound("Source");
}

std::string DestinationNotFoundMessage()
{
    return directoryNotFound("Destination");
}

std::string DirectoryFailedMessage(const std::string& directory)
{
    // The directory follows the colon directly, with no space, as given.
    return "I can't create directory :" + directory + "\r\nProcess aborted !";
}

} // namespace arvento::present
