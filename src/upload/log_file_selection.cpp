#include "upload/log_file_selection.h"

#include <string>
#include <string_view>

#include "platform/cp932_text.h"
#include "platform/drive_path.h"
#include "platform/user_formats.h"
#include "upload/follower_view.h"
#include "upload/log_follower.h"
#include "upload/log_line_fields.h"
#include "upload/log_lines.h"

namespace sokuho {

std::string weblogFolder(int category) {
    return category == 0 ? "C:\\ZEFA Apli\\Alpine\\Weblog" : "C:\\ZEFA Apli\\Cross\\Weblog";
}

std::string weblogDayFolder(int category, const QDateTime& now) {
    // Fixed places, as the user's date format lays the date out; a format of another order gives
    // a name that is no date, and the caller falls back to the Weblog folder.
    const std::string date = shortDate(now);
    return weblogFolder(category) + "\\" + text::copy(date, 1, 4) + text::copy(date, 6, 2) +
           text::copy(date, 9, 2);
}

void chooseLogFile(FollowerView& view, LogFollower& follower, const Services& services) {
    const int category = view.categoryIndex();
    if (category < 0) {
        services.dialogs.message(QStringLiteral("種目を指定してください。"));
        return;
    }

    follower.stopAndReset();

    std::string folder = weblogDayFolder(category, services.clock.now());
    if (!folderExists(folder)) folder = weblogFolder(category);

    const std::optional<QString> chosen = services.dialogs.openFile(localPath(folder));
    if (!chosen) return;

    follower.followFile(*chosen);

    // A file that cannot be read now, or is still empty, leaves the fields as they are; the
    // follower keeps trying it on every tick.
    const std::optional<QByteArray> content = readLogFile(*chosen);
    if (!content || content->isEmpty()) return;
    const std::string_view all(content->constData(), static_cast<size_t>(content->size()));
    const std::string_view first = all.substr(0, all.find_first_of("\r\n"));

    view.setRaceCode(log_line::raceCode(first));
    view.setDirectUrlField(log_line::directUrlPrefix(first) + "&tdummy=");
    view.repaintNow();

    // With the fields shown, so the operator sees which race the question is about.
    follower.offerResume(*content);
}

}  // namespace sokuho
