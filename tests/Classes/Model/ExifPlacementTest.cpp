#include "Classes/Model/VKPhoto.h"
#include "MediaFixture.h"

#include <gtest/gtest.h>

#include <sstream>
#include <utility>
#include <vector>

using platform::Image;

namespace {

// 640 x 480 photos in four quadrant colours, one for each EXIF orientation and each place of
// the Exif segment among the APP segments that editors write before it. Prints one line a file:
// its name and the upright size that an independent reader sees.
constexpr const char* makePhotos = R"(
import io, struct, sys
from PIL import Image, ImageCms, ImageDraw, ImageOps
folder = sys.argv[1]
def segment(marker, payload):
    return struct.pack('>BBH', 0xFF, marker, len(payload) + 2) + payload
def exif(value):
    e = Image.Exif()
    e[0x0112] = value
    assert e.tobytes().startswith(b'Exif\0\0')
    return segment(0xE1, e.tobytes())
xmp = segment(0xE1, b'http://ns.adobe.com/xap/1.0/\0<x:xmpmeta xmlns:x="adobe:ns:meta/"><rdf:RDF/></x:xmpmeta>')
other = segment(0xE1, b'MMIMETA\0' + bytes(40))
icc = segment(0xE2, b'ICC_PROFILE\0\x01\x01' + ImageCms.ImageCmsProfile(ImageCms.createProfile('sRGB')).tobytes())
layouts = {'first': [], 'afterXMP': [xmp], 'afterICC': [icc], 'afterOtherAPP1': [other]}
im = Image.new('RGB', (640, 480))
d = ImageDraw.Draw(im)
d.rectangle([0, 0, 319, 239], fill=(255, 0, 0))
d.rectangle([320, 0, 639, 239], fill=(0, 255, 0))
d.rectangle([0, 240, 319, 479], fill=(0, 0, 255))
d.rectangle([320, 240, 639, 479], fill=(255, 255, 255))
plain = io.BytesIO()
im.save(plain, 'JPEG', quality=95)
plain = plain.getvalue()
app0_end = 4 + struct.unpack('>H', plain[4:6])[0]
for layout, before in layouts.items():
    for value in range(1, 9):
        name = '%s%d.jpg' % (layout, value)
        data = plain[:app0_end] + b''.join(before) + exif(value) + plain[app0_end:]
        open(folder + '/' + name, 'wb').write(data)
        print(name, *ImageOps.exif_transpose(Image.open(folder + '/' + name)).size)
)";

// For each photo given as (source, medium image, raw thumbnail): the medium image's size and its
// mean difference from the source turned upright by the independent reader, then the same for
// the raw thumbnail.
constexpr const char* compareSaved = R"(
import sys
from PIL import Image, ImageOps
def difference(a, b):
    return sum(abs(x - y) for x, y in zip(a.tobytes(), b.tobytes())) / len(a.tobytes())
files = sys.argv[1:]
for source, medium, thumbnail in zip(files[0::3], files[1::3], files[2::3]):
    upright = ImageOps.exif_transpose(Image.open(source)).convert('RGB')
    ours = Image.open(medium).convert('RGB')
    raw = Image.frombytes('RGB', (128, 128), open(thumbnail, 'rb').read())
    print(*ours.size, '%.2f' % difference(upright.resize(ours.size, Image.BILINEAR), ours),
          '%.2f' % difference(upright.resize((128, 128), Image.BILINEAR), raw))
)";

}

class ExifPlacementTest : public MediaFixture { };

TEST_F(ExifPlacementTest, TheExifSegmentIsFoundBehindXmpIccAndOtherApp1Segments)
{
    pelmo::test::ScratchFolder folder;
    auto made = pelmo::test::runPython(makePhotos, { folder.path().string() });
    ASSERT_TRUE(made);
    std::istringstream lines(*made);
    std::string name;
    int uprightWidth = 0, uprightHeight = 0;
    std::vector<std::pair<std::string, bool>> saved;
    std::vector<std::string> files;
    while (lines >> name >> uprightWidth >> uprightHeight) {
        auto image = Image::fromFile(folder / name);
        ASSERT_TRUE(image) << name;
        auto photo = VKPhoto::initWithUIImage(*image);
        photo->setID(static_cast<long>(saved.size() + 1));
        ASSERT_TRUE(photo->saveMediumImage(*image)) << name;
        ASSERT_TRUE(photo->saveThumbImageInBG(*image)) << name;
        saved.emplace_back(name, uprightWidth > uprightHeight);
        files.insert(files.end(),
            { (folder / name).string(), photo->getMediumImagePath().string(),
                photo->getAbsouluteThumbnailPath().string() });
    }
    ASSERT_EQ(saved.size(), 32u);
    std::istringstream seen(python(compareSaved, files));
    for (const auto& [photoName, landscape] : saved) {
        int width = 0, height = 0;
        double mediumDifference = 0, thumbnailDifference = 0;
        ASSERT_TRUE(seen >> width >> height >> mediumDifference >> thumbnailDifference) << photoName;
        // 427 x 320 or 320 x 427: the upright picture fitted into the bounds of its own shape.
        EXPECT_EQ(width, landscape ? 427 : 320) << photoName;
        EXPECT_EQ(height, landscape ? 320 : 427) << photoName;
        EXPECT_LT(mediumDifference, 4.0) << photoName;
        EXPECT_LT(thumbnailDifference, 4.0) << photoName;
    }
}
