/*
 * Provides commands for the simulated camera and motion hardware: the camera feed's source, which
 * cameras the handset reports, a runtime error on the live capture session, held still-image
 * deliveries, shaking, and holding the handset by name or by a gravity vector. The camera handler
 * dispatches on its first word, checks the argument count alongside it, and falls back to one
 * shared usage text. Both orientation and tilt set the accelerometer reading first and the device
 * orientation second. For the four upright orientations, setting the device orientation also
 * rotates the screens on show.
 */
#include "App/CameraCommands.h"

#include "App/Simulator.h"
#include "Classes/CaptureController/Common/VKAVFoundationController.h"
#include "Platform/Media/CameraFeed.h"
#include "Platform/Media/CaptureDevice.h"
#include "Platform/Media/CaptureSession.h"
#include "Platform/Media/CaptureStillImageOutput.h"
#include "Platform/Services/Accelerometer.h"
#include "Platform/Services/Device.h"
#include "Platform/UI/ViewController.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <ostream>

using Arguments = std::vector<std::string>;
using platform::Accelerometer;
using platform::Device;
using platform::DeviceOrientation;
using platform::InterfaceOrientation;
using platform::ViewController;

namespace {

constexpr const char* CameraUsage
    = "usage: camera pattern | camera still | camera file FILE... | camera none|back|both | camera error | camera "
      "hold|release";

bool cameraFiles(Simulator& simulator, const Arguments& arguments)
{
    // Needs at least one file after the word "file", and all the remaining arguments become the
    // feed's file list.
    if (arguments.size() < 2)
        return simulator.fail(CameraUsage);
    std::vector<std::filesystem::path> files(arguments.begin() + 1, arguments.end());
    if (!platform::CameraFeed::shared().useFiles(files))
        return simulator.fail("camera: every FILE must be a readable JPEG or PNG picture");
    return true;
}

bool cameraCount(const std::string& which)
{
    using Cameras = platform::CaptureDevice::HandsetCameras;
    // Any word other than none or both selects Back. camera calls this only after checking that
    // the word is one of the three.
    platform::CaptureDevice::setHandsetCameras(which == "none" ? Cameras::None
            : which == "both"                                  ? Cameras::Both
                                                               : Cameras::Back);
    return true;
}

bool runtimeError(Simulator& simulator)
{
    // The session comes from the shared AV controller. With none running, there is nothing to post
    // an error to.
    const auto& session = VKAVFoundationController::sharedAVController()->mCaptureSession();
    if (!session)
        return simulator.fail("camera error: no capture session is running");
    // The error goes to the running session in the platform capture error domain, with a fixed
    // code and message.
    session->postRuntimeError({ platform::CaptureErrorDomain, -11819, "Media services were reset" });
    return true;
}

bool camera(Simulator& simulator, const Arguments& arguments)
{
    if (arguments.empty())
        return simulator.fail(CameraUsage);
    const std::string& what = arguments[0];
    if (what == "pattern" && arguments.size() == 1) {
        platform::CameraFeed::shared().usePattern();
        return true;
    }
    if (what == "still" && arguments.size() == 1) {
        platform::CameraFeed::shared().useStillPattern();
        return true;
    }
    // file takes any number of words, so its count is checked in cameraFiles rather than here.
    if (what == "file")
        return cameraFiles(simulator, arguments);
    if ((what == "none" || what == "back" || what == "both") && arguments.size() == 1)
        return cameraCount(what);
    if (what == "error" && arguments.size() == 1)
        return runtimeError(simulator);
    // A shot's picture kept back, so that a screen caught before it arrives does not race it.
    if ((what == "hold" || what == "release") && arguments.size() == 1) {
        platform::CaptureStillImageOutput::setDeliveriesHeld(what == "hold");
        return true;
    }
    return simulator.fail(CameraUsage);
}

bool shake(Simulator&, const Arguments&)
{
    Accelerometer::sharedAccelerometer().setShaking(true);
    return true;
}

bool still(Simulator&, const Arguments&)
{
    Accelerometer::sharedAccelerometer().setShaking(false);
    return true;
}

// Where gravity points tells how the handset is held.
DeviceOrientation orientationForGravity(double x, double y, double z)
{
    // The axis with the largest magnitude wins, and z wins only when strictly larger than both
    // others: "tilt 0 0 -1" is FaceUp and "tilt 0 -1 0" is Portrait. A tie between x and y goes to
    // the portrait pair.
    if (std::abs(z) > std::abs(x) && std::abs(z) > std::abs(y))
        return z < 0 ? DeviceOrientation::FaceUp : DeviceOrientation::FaceDown;
    if (std::abs(x) > std::abs(y))
        return x < 0 ? DeviceOrientation::LandscapeLeft : DeviceOrientation::LandscapeRight;
    return y < 0 ? DeviceOrientation::Portrait : DeviceOrientation::PortraitUpsideDown;
}

// The handset turned: the screens on show that follow it turn too (the device's orientations
// 1 to 4 are the interface's of the same number; face up and down leave the interface as it is).
void holdHandset(DeviceOrientation orientation)
{
    Device::current().setOrientation(orientation);
    // Only values 1 to 4 are cast to an interface orientation. Any other device value changes the
    // device alone.
    const int number = static_cast<int>(orientation);
    if (number >= 1 && number <= 4)
        ViewController::rotateScreensOnShowTo(static_cast<InterfaceOrientation>(number));
}

bool tilt(Simulator& simulator, const Arguments& arguments)
{
    double values[3] = {};
    bool valid = arguments.size() == 3;
    // Stops at the first bad word. A word is valid only if strtod consumes all of it, consumes at
    // least one character, and gives a finite number, so "1e999" and "nan" are refused.
    for (std::size_t index = 0; valid && index < 3; ++index) {
        char* end = nullptr;
        values[index] = std::strtod(arguments[index].c_str(), &end);
        valid = end && *end == '\0' && end != arguments[index].c_str() && std::isfinite(values[index]);
    }
    if (!valid)
        return simulator.fail("usage: tilt X Y Z (in units of gravity; 0 -1 0 is upright)");
    Accelerometer::sharedAccelerometer().setCurrentReading(values[0], values[1], values[2]);
    holdHandset(orientationForGravity(values[0], values[1], values[2]));
    return true;
}

// Each named way of holding the handset, with the gravity reading that goes with it.
bool orientation(Simulator& simulator, const Arguments& arguments)
{
    struct Held {
        const char* name;
        DeviceOrientation orientation;
        double x, y, z;
    };
    // Each reading agrees with orientationForGravity, so a later tilt with the same three numbers
    // names the same orientation.
    static constexpr Held helds[] = {
        { "portrait", DeviceOrientation::Portrait, 0, -1, 0 },
        { "upside-down", DeviceOrientation::PortraitUpsideDown, 0, 1, 0 },
        { "left", DeviceOrientation::LandscapeLeft, -1, 0, 0 },
        { "right", DeviceOrientation::LandscapeRight, 1, 0, 0 },
        { "face-up", DeviceOrientation::FaceUp, 0, 0, -1 },
        { "face-down", DeviceOrientation::FaceDown, 0, 0, 1 },
    };
    for (const auto& held : helds) {
        if (arguments.size() == 1 && arguments[0] == held.name) {
            Accelerometer::sharedAccelerometer().setCurrentReading(held.x, held.y, held.z);
            holdHandset(held.orientation);
            return true;
        }
    }
    return simulator.fail("usage: orientation portrait|left|right|upside-down|face-up|face-down");
}
}

// The camera examples show each of its forms, including several files at once.
std::vector<SimulatorCommand> cameraCommands()
{
    return {
        { "camera", "pattern | still | file FILE... | none|back|both | error | hold|release",
            "what the cameras see (still: the pattern moves on only with each shot), which cameras the handset has, a "
            "failure of the capture session, or shots whose pictures are kept back until released",
            { "camera file a.jpg b.png", "camera pattern", "camera still", "camera none", "camera error", "camera hold",
                "camera release" },
            camera },
        { "shake", "", "the handset is shaken, until still", { "shake" }, shake },
        { "still", "", "the handset is held still", { "still" }, still },
        { "orientation", "portrait|left|right|upside-down|face-up|face-down", "the handset is held that way",
            { "orientation left", "orientation portrait" }, orientation },
        { "tilt", "X Y Z", "the handset is held so that gravity reads X Y Z (0 -1 0 is upright)",
            { "tilt 0 -1 0", "tilt 0 0 -1" }, tilt },
    };
}
