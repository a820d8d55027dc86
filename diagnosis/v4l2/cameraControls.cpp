// Lists a V4L2 node's settings and maps each to the OpenCV property that reaches it.
#include "diagnosis/v4l2/cameraControls.h"

#include <fcntl.h>
#include <linux/videodev2.h>
#include <unistd.h>

#include <cctype>
#include <map>
#include <opencv2/videoio.hpp>

#include "devices/v4l2Devices.h"

namespace {

// A driver lists a few dozen settings; a node that never stops answering is cut off.
constexpr int mostQuestions = 2048;
// Bounds the span of item numbers asked for, gaps included, so a menu claiming 0 to 1000 is read
// from 0 to 63.
constexpr long long longestMenu = 64;

// How OpenCV 4's V4L2 back end reaches a driver's control (capPropertyToV4L2), and what the
// tool knows of each: the figure of the picture it moves, its unit, whether it moves parts.
struct Reach {
    int property;
    const char* figure;
    const char* unit;
    bool movesParts;
};

// Keyed by the driver's control id and built once, on the first call. A control absent here is
// offered through v4l2-ctl instead; an empty figure or unit means there is none to tell.
const std::map<__u32, Reach>& reaches() {
    static const std::map<__u32, Reach> table = {
        {V4L2_CID_BRIGHTNESS, {cv::CAP_PROP_BRIGHTNESS, "brightness", "", false}},
        {V4L2_CID_CONTRAST, {cv::CAP_PROP_CONTRAST, "spread", "", false}},
        {V4L2_CID_SATURATION, {cv::CAP_PROP_SATURATION, "saturation", "", false}},
        {V4L2_CID_HUE, {cv::CAP_PROP_HUE, "hue", "", false}},
        {V4L2_CID_GAIN, {cv::CAP_PROP_GAIN, "brightness", "", false}},
        {V4L2_CID_GAMMA, {cv::CAP_PROP_GAMMA, "brightness", "", false}},
        {V4L2_CID_SHARPNESS, {cv::CAP_PROP_SHARPNESS, "", "", false}},
        {V4L2_CID_BACKLIGHT_COMPENSATION, {cv::CAP_PROP_BACKLIGHT, "", "", false}},
        {V4L2_CID_EXPOSURE_ABSOLUTE, {cv::CAP_PROP_EXPOSURE, "brightness", "100 µs", false}},
        {V4L2_CID_EXPOSURE_AUTO, {cv::CAP_PROP_AUTO_EXPOSURE, "", "", false}},
        {V4L2_CID_AUTO_WHITE_BALANCE, {cv::CAP_PROP_AUTO_WB, "", "", false}},
        {V4L2_CID_WHITE_BALANCE_TEMPERATURE, {cv::CAP_PROP_WB_TEMPERATURE, "", "K", false}},
        {V4L2_CID_BLUE_BALANCE, {cv::CAP_PROP_WHITE_BALANCE_BLUE_U, "", "", false}},
        {V4L2_CID_RED_BALANCE, {cv::CAP_PROP_WHITE_BALANCE_RED_V, "", "", false}},
        {V4L2_CID_ISO_SENSITIVITY, {cv::CAP_PROP_ISO_SPEED, "", "", false}},
        {V4L2_CID_FOCUS_AUTO, {cv::CAP_PROP_AUTOFOCUS, "", "", false}},
        {V4L2_CID_FOCUS_ABSOLUTE, {cv::CAP_PROP_FOCUS, "", "", true}},
        {V4L2_CID_ZOOM_ABSOLUTE, {cv::CAP_PROP_ZOOM, "", "", true}},
        {V4L2_CID_PAN_ABSOLUTE, {cv::CAP_PROP_PAN, "", "arc seconds", true}},
        {V4L2_CID_TILT_ABSOLUTE, {cv::CAP_PROP_TILT, "", "arc seconds", true}},
        {V4L2_CID_ROTATE, {cv::CAP_PROP_ROLL, "", "degrees", true}},
        {V4L2_CID_IRIS_ABSOLUTE, {cv::CAP_PROP_IRIS, "", "", true}},
    };
    return table;
}

// What must hold before a setting takes a write: the automatic setting that owns it is off.
struct Owner {
    __u32 owned;
    __u32 owner;
    const char* needs;  // empty: OpenCV cannot reach the owner
};

// A row counts only for a camera that lists both controls.
const Owner owners[] = {
    {V4L2_CID_EXPOSURE_ABSOLUTE, V4L2_CID_EXPOSURE_AUTO, "CAP_PROP_AUTO_EXPOSURE 1 (manual)"},
    {V4L2_CID_FOCUS_ABSOLUTE, V4L2_CID_FOCUS_AUTO, "CAP_PROP_AUTOFOCUS 0"},
    {V4L2_CID_WHITE_BALANCE_TEMPERATURE, V4L2_CID_AUTO_WHITE_BALANCE, "CAP_PROP_AUTO_WB 0"},
    {V4L2_CID_GAIN, V4L2_CID_AUTOGAIN, ""},
};

// "other" takes in strings, 64-bit integers and compound types. It also decides in listControls
// that no current value is read, so a type given a name here becomes one that is read.
std::string typeName(__u32 type) {
    switch (type) {
        case V4L2_CTRL_TYPE_INTEGER:
            return "integer";
        case V4L2_CTRL_TYPE_BOOLEAN:
            return "boolean";
        case V4L2_CTRL_TYPE_MENU:
            return "menu";
        case V4L2_CTRL_TYPE_INTEGER_MENU:
            return "integer-menu";
        case V4L2_CTRL_TYPE_BUTTON:
            return "button";
        default:
            return "other";
    }
}

// `name` has to be in v4l2-ctl's spelling already; VALUE stays in the text for the user to
// replace.
std::string outsideCommand(int index, const std::string& name) {
    return "v4l2-ctl -d /dev/video" + std::to_string(index) + " -c " + name + "=VALUE";
}

}  // namespace

// Each run of other characters becomes one underscore, with none at either end: "Gain (dB)" gives
// "gain_db". A name without letters or digits gives an empty string.
std::string v4l2CtlName(const std::string& name) {
    std::string mangled;
    for (const unsigned char c : name) {
        if (std::isalnum(c)) {
            mangled += static_cast<char>(std::tolower(c));
        } else if (!mangled.empty() && mangled.back() != '_') {
            mangled += '_';
        }
    }
    while (!mangled.empty() && mangled.back() == '_') mangled.pop_back();
    return mangled;
}

// Walks the driver's controls in one pass, then links settings to their automatic owners in a
// second, since an owner may be listed after the setting it owns. Everything goes through `ask`,
// so no open device is needed here.
std::vector<CameraControl> listControls(const NodeAsk& ask, int index) {
    std::vector<CameraControl> controls;
    std::map<__u32, std::size_t> byId;
    int questions = 0;
    v4l2_query_ext_ctrl query{};
    // With these flags the driver answers with the first control whose id is above the one given,
    // and writes that id back into `query`. Starting from 0 therefore finds the first control.
    query.id = V4L2_CTRL_FLAG_NEXT_CTRL | V4L2_CTRL_FLAG_NEXT_COMPOUND;
    while (questions++ < mostQuestions && ask(VIDIOC_QUERY_EXT_CTRL, &query) == 0) {
        const __u32 id = query.id;
        // Class entries are only headings. An id seen before is not listed twice, though the walk
        // still goes on from it until the question limit ends it.
        const bool skip = query.type == V4L2_CTRL_TYPE_CTRL_CLASS ||
                          (query.flags & V4L2_CTRL_FLAG_DISABLED) != 0 || byId.count(id) != 0;
        if (!skip) {
            CameraControl control;
            control.id = id;
            // Named as v4l2-ctl names it, the name a user types.
            control.name = v4l2CtlName(fieldText(query.name, sizeof query.name));
            control.type = typeName(query.type);
            control.minimum = query.minimum;
            control.maximum = query.maximum;
            control.step = static_cast<long long>(query.step);
            control.defaultValue = query.default_value;
            control.readOnly = (query.flags & V4L2_CTRL_FLAG_READ_ONLY) != 0;
            control.inactive = (query.flags & V4L2_CTRL_FLAG_INACTIVE) != 0;
            control.changesByItself = (query.flags & V4L2_CTRL_FLAG_VOLATILE) != 0;
            const bool menu =
                query.type == V4L2_CTRL_TYPE_MENU || query.type == V4L2_CTRL_TYPE_INTEGER_MENU;
            // Menus may have gaps: for 0 to 3 with only 1 and 3 valid, the driver refuses 0 and 2,
            // and `continue` steps past them. Refused items still count as questions.
            for (long long item = query.minimum;
                 menu && item <= query.maximum && item - query.minimum < longestMenu &&
                 questions < mostQuestions;
                 ++item, ++questions) {
                v4l2_querymenu entry{};
                entry.id = id;
                entry.index = static_cast<__u32>(item);
                if (ask(VIDIOC_QUERYMENU, &entry) != 0) continue;
                // An integer menu's entry holds a number where a plain menu's holds text, so the
                // type decides which is read.
                control.menu.push_back(
                    {item, query.type == V4L2_CTRL_TYPE_MENU
                               ? fieldText(entry.name, sizeof entry.name)
                               : std::to_string(static_cast<long long>(entry.value))});
            }
            // A button has no value, a write-only control refuses to give one, and the "other"
            // types may not fit the 32-bit value of VIDIOC_G_CTRL.
            const bool readable = control.type != "other" && control.type != "button" &&
                                  (query.flags & V4L2_CTRL_FLAG_WRITE_ONLY) == 0;
            v4l2_control now{};
            now.id = id;
            // The order of the tests matters: an unreadable control uses up no question. If the
            // driver refuses, `value` stays as CameraControl initialises it.
            if (readable && questions++ < mostQuestions && ask(VIDIOC_G_CTRL, &now) == 0) {
                control.value = now.value;
            }
            const auto reach = reaches().find(id);
            if (reach != reaches().end()) {
                control.property = reach->second.property;
                control.figure = reach->second.figure;
                control.unit = reach->second.unit;
                control.movesParts = reach->second.movesParts;
            } else {
                control.outside = outsideCommand(index, control.name);
            }
            // Taken before push_back, so the size is the position the control is about to get.
            byId[id] = controls.size();
            controls.push_back(std::move(control));
        }
        // Runs for skipped controls as well, or the same one would be asked for again. The flags
        // must be set anew because the answer replaced them with the plain id.
        query.id = id | V4L2_CTRL_FLAG_NEXT_CTRL | V4L2_CTRL_FLAG_NEXT_COMPOUND;
    }
    for (const Owner& owner : owners) {
        const auto owned = byId.find(owner.owned);
        const auto owning = byId.find(owner.owner);
        if (owned == byId.end() || owning == byId.end()) continue;
        const CameraControl& automatic = controls[owning->second];
        // Set whether or not the automatic setting is on at present. For an owner without OpenCV
        // access the text is built from its listed name: "gain_automatic" on node 0 gives
        // "gain_automatic 0 (OpenCV does not reach it: v4l2-ctl -d /dev/video0 -c
        // gain_automatic=0)".
        controls[owned->second].needs =
            *owner.needs != '\0'
                ? std::string(owner.needs)
                : automatic.name + " 0 (OpenCV does not reach it: v4l2-ctl -d /dev/video" +
                      std::to_string(index) + " -c " + automatic.name + "=0)";
    }
    return controls;
}

// No value means the node could not be opened; an empty list means it opened but listed no usable
// control. The descriptor is lent to the lambda only while listControls runs, and closed here
// afterwards.
std::optional<std::vector<CameraControl>> cameraControls(int deviceIndex) {
    const std::string node = "/dev/video" + std::to_string(deviceIndex);
    const int fd = ::open(node.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::vector<CameraControl> controls = listControls(
        [fd](unsigned long request, void* argument) { return askNode(fd, request, argument); },
        deviceIndex);
    ::close(fd);
    return controls;
}
