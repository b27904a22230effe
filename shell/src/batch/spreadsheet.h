// The spreadsheet upload mode: the device spreadsheet is sent to the server unchanged as
// a one-part multipart form, and the server's summary is printed. The shell never looks
// inside the file.
#pragma once

#include <string>

#include "batch/output.h"
#include "client/session.h"

namespace zun::batch {

ModeResult upload_device_spreadsheet(client::ShellSession& session, const std::string& path);

}  // namespace zun::batch
