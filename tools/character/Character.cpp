/*
 * Builds a cartoon character in code: skinned meshes for the body, a wardrobe with a painted
 * picture per garment, and keyframed animation clips. Limb shapes start from joint positions read
 * out of the skeleton, while the head, trunk and face pieces use fixed coordinates that must be
 * kept in step by hand. Small helpers make one side of the body at a time and bind it to that
 * side's bones, so a single description serves left and right. Pictures come from functions of u
 * and v that use no random state, so the same code gives the same pixels. The body, garment and
 * clip builders don't call one another, but they rely on the same joint names and the same eye
 * position.
 */
#include "character/Character.h"

#include <glm/gtc/constants.hpp>

#include <algorithm>
#include <cmath>
#include <functional>
#include <stdexcept>

namespace rieles::tools {
namespace {

const glm::vec4 kSkin{0.98f, 0.80f, 0.68f, 1.0f};
const glm::vec4 kHair{0.26f, 0.14f, 0.44f, 1.0f};
const glm::vec4 kDark{0.07f, 0.06f, 0.11f, 1.0f};
// Garment meshes use white and take their colour from the painted picture; the shoe soles and
// skate wheels are the exceptions, with a colour of their own.
const glm::vec4 kWhite{1.0f, 1.0f, 1.0f, 1.0f};

// Rest position of a joint, found by name. Shapes built from it follow a change to the skeleton;
// shapes with literal coordinates don't.
glm::vec3 J(const char* name) { return Skeleton()[static_cast<std::size_t>(JointIndex(name))].position; }
int B(const char* name) { return JointIndex(name); }
// A null from or to becomes -1, meaning no neighbouring bone on that end. Bind("head") therefore
// ties a shape to the head alone, while Bind("neck", "chest", "head") names a bone to blend with
// at each end.
Binding Bind(const char* bone, const char* from = nullptr, const char* to = nullptr, float blend = 0.22f) {
    return {B(bone), from ? B(from) : -1, to ? B(to) : -1, blend};
}
glm::vec3 Mirror(glm::vec3 p) { return {-p.x, p.y, p.z}; }
// Unit direction from shoulder to elbow. The right side is the left one with x negated, not read
// from the right arm's joints, so this holds only while the skeleton is symmetric about x = 0.
glm::vec3 ArmDir(bool left) {
    const glm::vec3 d = glm::normalize(J("forearm_L") - J("upperarm_L"));
    return left ? d : Mirror(d);
}

// Both sides of the body: `make` gets the side's suffix ("L"/"R") and whether it is the left side.
MeshPart BothSides(const std::function<MeshPart(const std::string&, bool)>& make) {
    // The suffix and the flag passed here must agree: callers use the suffix to find joints and
    // the flag to choose the sign of x offsets, with left on positive x.
    MeshPart m = make("L", true);
    m.Append(make("R", false));
    return m;
}
std::string Jn(const char* base, const std::string& side) { return std::string(base) + "_" + side; }
glm::vec3 Js(const char* base, const std::string& side) { return J(Jn(base, side).c_str()); }
// Binding for one side of the body. The two flags say whether a neighbour exists per side or is
// shared: "upperarm" on side "L" with from "chest" (false) and to "forearm" (true) gives
// upperarm_L, chest and forearm_L. A flag has no effect when its name is null.
Binding BindS(const char* bone, const std::string& side, const char* from, const char* to, bool fromSided,
              bool toSided) {
    auto name = [&](const char* b, bool sided) { return sided ? Jn(b, side) : std::string(b); };
    Binding bd{JointIndex(Jn(bone, side)), -1, -1, 0.22f};
    if (from) bd.fromBone = JointIndex(name(from, fromSided));
    if (to) bd.toBone = JointIndex(name(to, toSided));
    return bd;
}

MeshPart Named(std::string name, MeshPart m) {
    m.name = std::move(name);
    return m;
}

// ---- pictures -------------------------------------------------------------------------------------------

Picture Paint(int size, const std::function<glm::vec3(float u, float v)>& f) {
    Picture p{size, size, std::vector<std::uint8_t>(static_cast<std::size_t>(size * size * 4))};
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // The half moves the sample to the pixel's centre, so u and v never reach 0 or 1. With
            // size 64 the first sample is 0.5 / 64, about 0.008, and the last about 0.992.
            const float u = (static_cast<float>(x) + 0.5f) / static_cast<float>(size);
            const float v = (static_cast<float>(y) + 0.5f) / static_cast<float>(size);
            // Patterns may overshoot, as Denim does when it brightens its base colour. Without the
            // clamp a channel above 1 would pass 255 and wrap around in the 8-bit cast.
            const glm::vec3 c = glm::clamp(f(u, v), 0.0f, 1.0f);
            const auto i = static_cast<std::size_t>((y * size + x) * 4);
            for (int k = 0; k < 3; ++k) p.rgba[i + static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(std::lround(c[k] * 255.0f));
            p.rgba[i + 3] = 255;
        }
    return p;
}

// Repeatable pseudo-random value between 0 and 1: the fraction left after scaling a sine by a
// large factor. It keeps no seed or state, so equal inputs give equal results.
float Hash(float x, float y) {
    const float h = std::sin(x * 127.1f + y * 311.7f) * 43758.5453f;
    return h - std::floor(h);
}
// Smooth noise made by blending the Hash values of the four surrounding whole-number corners. The
// result stays within the range of those corners, and at a whole-number point it equals the Hash
// there. Multiplying u and v by a larger factor gives finer grain.
float Noise(float x, float y) {
    const float ix = std::floor(x), iy = std::floor(y);
    const float fx = x - ix, fy = y - iy;
    const float a = Hash(ix, iy), b = Hash(ix + 1, iy), c = Hash(ix, iy + 1), d = Hash(ix + 1, iy + 1);
    // These weights flatten out at 0 and 1, so neighbouring cells join without a visible crease. A
    // fraction of 0.25 becomes 0.0625 * 2.5, about 0.16, and 0.5 stays 0.5.
    const float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    return glm::mix(glm::mix(a, b, sx), glm::mix(c, d, sx), sy);
}
glm::vec3 Rgb(int r, int g, int b) { return glm::vec3(r, g, b) / 255.0f; }

// A five-pointed star of outer radius 1 (points up).
bool InStar(glm::vec2 p, float r) {
    std::vector<glm::vec2> pts;
    for (int i = 0; i < 10; ++i) {
        const float a = glm::half_pi<float>() + static_cast<float>(i) * glm::pi<float>() / 5.0f;
        const float rr = (i % 2 == 0) ? r : r * 0.45f;
        pts.push_back({std::cos(a) * rr, std::sin(a) * rr});
    }
    bool in = false;
    // Even-odd rule: each edge crossed by a ray from p towards positive x flips the answer. The
    // first test also skips edges whose ends have the same y, which would otherwise divide by zero
    // below.
    for (std::size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++)
        if ((pts[i].y > p.y) != (pts[j].y > p.y) &&
            p.x < (pts[j].x - pts[i].x) * (p.y - pts[i].y) / (pts[j].y - pts[i].y) + pts[i].x)
            in = !in;
    return in;
}

glm::vec3 Denim(float u, float v, glm::vec3 base) {
    // Depends only on u + v, which makes diagonal bands; one light and dark pair spans 2/90 of
    // that sum.
    const float twill = 0.5f + 0.5f * std::sin((u * 90.0f + v * 90.0f) * glm::pi<float>());
    const float n = Noise(u * 60.0f, v * 60.0f);
    glm::vec3 c = base * (0.85f + 0.15f * twill) * (0.9f + 0.2f * n);
    if (std::fmod(v * 8.0f, 1.0f) < 0.03f) c = glm::mix(c, Rgb(230, 170, 70), 0.8f);  // stitches
    return c;
}
glm::vec3 Gold(float u, float v) {
    const float sheen = 0.5f + 0.5f * std::sin((u * 3.0f + v * 5.0f) * glm::two_pi<float>());
    // The weight runs from 0 to at most 0.9, so the brightest spots stop short of the pale end
    // colour.
    return glm::mix(Rgb(176, 120, 24), Rgb(255, 222, 120), sheen * 0.8f + 0.1f * Noise(u * 40, v * 40));
}
// Two families of diagonal lines cut the picture into diamonds, and crossing any one line changes
// the parity of cell and so the colour. For u = 0.5, v = 0.1: du = 4, dv = 0.6, the floors are 4
// and 3, the sum 7 is odd, and the result is b.
glm::vec3 Diamonds(float u, float v, glm::vec3 a, glm::vec3 b) {
    const float du = u * 8.0f, dv = v * 6.0f;
    const int cell = static_cast<int>(std::floor(du + dv)) + static_cast<int>(std::floor(du - dv));
    // A negative odd cell gives -1 here, not 1, so the test compares with 0 to treat both signs
    // alike.
    glm::vec3 c = (cell % 2 == 0) ? a : b;
    // fmod keeps the sign of its input, so du - dv needs fabs. At u = 0.1, v = 0.5 the difference
    // is -2.2; without fabs the remainder would be -0.2, below 0.05, and that whole half would
    // turn into gold line.
    const float fu = std::fmod(du + dv, 1.0f), fv = std::fmod(std::fabs(du - dv), 1.0f);
    if (fu < 0.05f || fv < 0.05f) c = Rgb(250, 210, 90);
    return c;
}

// ---- garments -------------------------------------------------------------------------------------------

MeshPart Torso(float pad, float bottom, float top = 1.40f) {
    // Open at the waist, rounded over the shoulders.
    return Tube({0.0f, bottom, 0.0f}, {0.0f, top, 0.0f}, 0.205f + pad, 0.215f + pad, Bind("spine", "hips", "chest", 0.4f),
                kWhite, kCapB, {1.0f, 0.82f}, 24, 12);
}
MeshPart Sleeves(float pad, float length) {  // length: share of the arm covered (up to 2 = to the wrist)
    return BothSides([&](const std::string& s, bool left) {
        const glm::vec3 sh = Js("upperarm", s), el = Js("forearm", s), wr = Js("hand", s);
        const glm::vec3 dir = ArmDir(left);
        MeshPart m;
        // Below 1 the sleeve stops part of the way down the upper arm: 0.55 covers 55 percent of
        // it and adds no forearm piece. From 1 upwards this piece runs the full way to the elbow.
        const glm::vec3 upperEnd = length >= 1.0f ? el : sh + (el - sh) * length;
        // Starting 0.02 back from the shoulder, towards the body, tucks the open end of the sleeve
        // into the torso piece.
        m.Append(Tube(sh - dir * 0.02f, upperEnd, 0.078f + pad, 0.07f + pad,
                      BindS("upperarm", s, "chest", "forearm", false, true), kWhite, kNoCaps, {1, 1}, 16, 6));
        if (length > 1.0f) {
            // The part of length above 1 is the share of the forearm, capped at 0.92 to leave the
            // wrist free. 1.9 covers 90 percent, while 1.92 and 1.95 end at the same point. Both
            // pieces have radius 0.07 + pad at the elbow, so they meet without a step.
            const glm::vec3 lowerEnd = el + (wr - el) * std::min(length - 1.0f, 0.92f);
            m.Append(Tube(el, lowerEnd, 0.07f + pad, 0.063f + pad, BindS("forearm", s, "upperarm", "hand", true, true),
                          kWhite, kNoCaps, {1, 1}, 16, 6));
        }
        return m;
    });
}
MeshPart Collar(float radius) {
    return Ring({0.0f, 1.43f, 0.0f}, {0, 1, 0}, radius, 0.025f, Bind("chest"), kWhite, 24, 6);
}

// Works like Sleeves, with a rounded hip piece closing the gap between the legs. That piece is
// bound to the hips alone, while the tubes blend across hip and knee.
MeshPart Legs(float pad, float length) {  // 1 = to the knee, 2 = to the ankle
    MeshPart m = Ellipsoid({0.0f, 0.90f, 0.0f}, {0.21f + pad, 0.14f + pad, 0.17f + pad}, Bind("hips"), kWhite, 24, 10,
                           0.25f, 0.85f);
    m.Append(BothSides([&](const std::string& s, bool) {
        const glm::vec3 th = Js("thigh", s), sh = Js("shin", s), ft = Js("foot", s);
        MeshPart leg;
        const glm::vec3 upperEnd = length >= 1.0f ? sh : th + (sh - th) * length;
        // The tube begins 0.04 above the thigh joint so that it overlaps the hip piece and no gap
        // opens there when the leg swings.
        leg.Append(Tube(th + glm::vec3(0, 0.04f, 0), upperEnd, 0.095f + pad, 0.08f + pad,
                        BindS("thigh", s, "hips", "shin", false, true), kWhite, kNoCaps, {1, 1}, 16, 8));
        if (length > 1.0f) {
            // Capped at 85 percent of the shin, so a length of 1.85 is already the longest trouser
            // leg; 1.8 gives 80 percent.
            const glm::vec3 lowerEnd = sh + (ft - sh) * std::min(length - 1.0f, 0.85f);
            leg.Append(Tube(sh, lowerEnd, 0.08f + pad, 0.07f + pad, BindS("shin", s, "thigh", "foot", true, true), kWhite,
                            false, {1, 1}, 16, 8));
        }
        return leg;
    }));
    return m;
}

// Takes only x from the foot joint; heights and depths are fixed numbers, so a skeleton with feet
// at another height needs new values here. A shaftTop of 0 or less leaves out the shaft, otherwise
// it is the height where the shaft ends.
MeshPart Shoes(float soleHalf, float shaftTop) {
    return BothSides([&](const std::string& s, bool) {
        const glm::vec3 f = Js("foot", s);
        MeshPart m = Ellipsoid({f.x, 0.075f, 0.045f}, {0.085f, 0.072f, 0.145f}, BindS("foot", s, nullptr, nullptr, false, false),
                               kWhite, 18, 10, 0.35f, 1.0f);
        // The centre drops as the sole thickens, which keeps the top face at 0.032 under the shoe:
        // 0.032 - soleHalf + soleHalf. Thick soles therefore grow downwards, from an underside at
        // 0.008 for soleHalf 0.012 to -0.068 for 0.05.
        m.Append(Box({f.x, 0.02f - soleHalf + 0.012f, 0.045f}, {0.088f, soleHalf, 0.148f},
                     BindS("foot", s, nullptr, nullptr, false, false), {0.92f, 0.92f, 0.95f, 1.0f}));
        // The shaft follows the shin and blends with the foot at its lower end, so it bends at the
        // ankle while the shoe itself stays rigid.
        if (shaftTop > 0.0f)
            m.Append(Tube({f.x, 0.08f, 0.0f}, {f.x, shaftTop, 0.0f}, 0.082f, 0.078f,
                          BindS("shin", s, "foot", nullptr, true, false), kWhite, kNoCaps, {1, 1}, 16, 5));
        return m;
    });
}

// Corner points of a star in counter-clockwise order, ready to extrude. The notches sit at 0.48 r,
// slightly shallower than in InStar, so the two stars are not interchangeable.
std::vector<glm::vec2> StarOutline(float r) {
    std::vector<glm::vec2> pts;
    for (int i = 0; i < 10; ++i) {
        const float a = glm::half_pi<float>() + static_cast<float>(i) * glm::pi<float>() / 5.0f;
        const float rr = (i % 2 == 0) ? r : r * 0.48f;
        pts.push_back({std::cos(a) * rr, std::sin(a) * rr});
    }
    return pts;
}

// Centre of the left eye; the right one is its mirror image. Eyes, glasses and star shades are all
// placed from it and move together, but the eye patches painted on the mask use fixed picture
// coordinates and have to be moved separately.
const glm::vec3 kEyeL{0.09f, 1.82f, 0.232f};

}  // namespace

// Hair and hands come back as parts of their own instead of being merged into the body. The two
// hand sets occupy the same place, so they are alternatives and not meant to be shown together.
std::vector<Part> BodyParts() {
    MeshPart body;
    body.Append(Ellipsoid({0.0f, 1.80f, 0.0f}, {0.27f, 0.255f, 0.25f}, Bind("head"), kSkin, 28, 16));
    body.Append(Tube({0.0f, 1.42f, 0.0f}, {0.0f, 1.58f, 0.0f}, 0.072f, 0.072f, Bind("neck", "chest", "head"), kSkin));
    body.Append(Tube({0.0f, 0.92f, 0.0f}, {0.0f, 1.38f, 0.0f}, 0.19f, 0.20f, Bind("spine", "hips", "chest", 0.4f), kSkin,
                     true, {1.0f, 0.8f}, 24, 12));
    body.Append(Ellipsoid({0.0f, 0.90f, 0.0f}, {0.19f, 0.125f, 0.15f}, Bind("hips"), kSkin));
    // Antenna: the mascot's mark.
    body.Append(Tube({0.0f, 2.03f, -0.02f}, {0.05f, 2.17f, -0.03f}, 0.014f, 0.01f, Bind("head"), kHair, kBothCaps, {1, 1}, 8, 4));
    body.Append(Ellipsoid({0.055f, 2.19f, -0.03f}, {0.035f, 0.035f, 0.035f}, Bind("head"), {1.0f, 0.42f, 0.62f, 1.0f}, 12, 8));
    for (bool left : {true, false}) {
        const glm::vec3 eye = left ? kEyeL : Mirror(kEyeL);
        body.Append(Ellipsoid(eye, {0.042f, 0.058f, 0.03f}, Bind("head"), kDark, 14, 10));
        // The highlight sits in front of the dark eye, a little up and towards the nose; the sign
        // of x flips so that the face stays symmetric.
        body.Append(Ellipsoid(eye + glm::vec3(left ? -0.014f : 0.014f, 0.022f, 0.024f), {0.013f, 0.013f, 0.01f},
                              Bind("head"), kWhite, 8, 6));
        body.Append(Ellipsoid({left ? 0.165f : -0.165f, 1.735f, 0.19f}, {0.042f, 0.024f, 0.02f}, Bind("head"),
                              {1.0f, 0.55f, 0.58f, 1.0f}, 10, 6));
    }
    body.Append(Ellipsoid({0.0f, 1.70f, 0.238f}, {0.045f, 0.016f, 0.014f}, Bind("head"), {0.55f, 0.16f, 0.22f, 1.0f}, 12, 6));
    body.Append(BothSides([](const std::string& s, bool) {
        MeshPart m;
        m.Append(Tube(Js("upperarm", s), Js("forearm", s), 0.062f, 0.055f, BindS("upperarm", s, "chest", "forearm", false, true), kSkin));
        m.Append(Tube(Js("forearm", s), Js("hand", s), 0.055f, 0.048f, BindS("forearm", s, "upperarm", "hand", true, true), kSkin));
        m.Append(Tube(Js("thigh", s), Js("shin", s), 0.085f, 0.07f, BindS("thigh", s, "hips", "shin", false, true), kSkin));
        m.Append(Tube(Js("shin", s), Js("foot", s), 0.07f, 0.058f, BindS("shin", s, "thigh", "foot", true, true), kSkin));
        const glm::vec3 f = Js("foot", s);
        m.Append(Ellipsoid({f.x, 0.06f, 0.04f}, {0.07f, 0.055f, 0.12f}, BindS("foot", s, nullptr, nullptr, false, false), kSkin));
        return m;
    }));

    // Slightly larger than the head on each axis (0.287 against 0.27 in x) and set 0.012 back, so
    // the hair lies over the skull without coinciding with it.
    MeshPart hair = Ellipsoid({0.0f, 1.815f, -0.012f}, {0.287f, 0.272f, 0.268f}, Bind("head"), kHair, 28, 10, 0.6f, 1.0f);
    for (int i = -2; i <= 2; ++i) {  // fringe
        const float x = static_cast<float>(i) * 0.07f;
        // The tufts sink by 0.012 for each step away from the middle: heights 1.971, 1.983, 1.995,
        // 1.983, 1.971 from one side to the other.
        hair.Append(Ellipsoid({x, 1.995f - 0.012f * static_cast<float>(std::abs(i)), 0.19f}, {0.06f, 0.04f, 0.05f},
                              Bind("head"), kHair, 10, 6));
    }

    // scale widens the palm and the thumb's thickness but not the thumb's reach, so the 1.12 glove
    // covers the bare hand with the thumb in the same place.
    auto hands = [](float scale, glm::vec4 color) {
        return BothSides([&](const std::string& s, bool left) {
            // The hand joint is the wrist, so the palm's centre lies 0.06 further along the arm.
            const glm::vec3 c = Js("hand", s) + ArmDir(left) * 0.06f;
            MeshPart m = Ellipsoid(c, glm::vec3(0.062f, 0.07f, 0.05f) * scale, BindS("hand", s, nullptr, nullptr, false, false),
                                   color, 14, 10);
            m.Append(Tube(c + glm::vec3(0, 0.0f, 0.03f), c + glm::vec3(left ? -0.03f : 0.03f, 0.03f, 0.07f), 0.02f * scale,
                          0.018f * scale, BindS("hand", s, nullptr, nullptr, false, false), color, kBothCaps, {1, 1}, 8, 3));
            return m;
        });
    };
    return {
        {Named("body", body), ""},
        {Named("hair", hair), ""},
        {Named("hands", hands(1.0f, kSkin)), ""},
        {Named("hands_arlequin", hands(1.12f, kWhite)), "vosk_arlequin.png"},
    };
}

// Uses the same pattern and the same two colours as top_arlequin below. Change both together, or
// gloves and top stop matching.
Picture ArlequinGlove() {
    return Paint(64, [](float u, float v) { return Diamonds(u, v, Rgb(210, 40, 60), Rgb(52, 38, 86)); });
}

// Each entry holds one picture for all its meshes, so sleeves, collar and torso are coloured from
// the same pattern. On the garments, u = 0.25 serves as the middle of the front: the star, the zip
// and the mask's eyes are centred there.
std::vector<Garment> Garments() {
    std::vector<Garment> g;
    auto add = [&](std::string id, std::vector<MeshPart> parts, Picture tex) {
        // Every mesh takes the garment's id as its name. This has to happen before the next line,
        // which moves id away.
        for (auto& p : parts) p.name = id;
        g.push_back({std::move(id), std::move(parts), std::move(tex)});
    };
    const int T = 128;

    // Tops
    add("top_basic", {Torso(0.018f, 0.9f), Sleeves(0.012f, 0.55f)}, Paint(T, [](float u, float v) {
            glm::vec3 c = Rgb(40, 178, 170) * (0.94f + 0.06f * Noise(u * 50, v * 50));
            // InStar expects y to point up, so v is subtracted and the upper tip lies at a smaller
            // v. The factors 4 and 3 set the size: the tip is at v = 0.58 - 0.5 / 3, about 0.41,
            // and the side points reach about 0.12 in u from the centre.
            if (InStar({(u - 0.25f) * 4.0f, (0.58f - v) * 3.0f}, 0.5f)) c = Rgb(255, 244, 214);
            return c;
        }));
    add("top_denim", {Torso(0.03f, 0.86f), Sleeves(0.02f, 1.9f), Collar(0.1f)},
        Paint(T, [](float u, float v) { return Denim(u, v, Rgb(60, 96, 168)); }));
    add("top_hoodie",
        {Torso(0.028f, 0.86f), Sleeves(0.02f, 1.92f),
         Ellipsoid({0.0f, 1.47f, -0.13f}, {0.2f, 0.1f, 0.11f}, Bind("chest"), kWhite, 18, 8)},
        Paint(T, [](float u, float v) {
            glm::vec3 c = glm::mix(Rgb(255, 40, 170), Rgb(40, 230, 255), v);
            // At 128 pixels the limit of 0.01 admits just the two columns beside u = 0.25, whose
            // centres are 0.0039 away; the next ones are 0.0117 away.
            if (std::fabs(u - 0.25f) < 0.01f && v > 0.5f) c = Rgb(245, 245, 255);  // zip
            return c;
        }));
    add("top_arlequin", {Torso(0.032f, 0.66f), Sleeves(0.022f, 1.95f), Collar(0.11f)},
        Paint(T, [](float u, float v) { return Diamonds(u, v, Rgb(210, 40, 60), Rgb(52, 38, 86)); }));
    add("top_vest", {Torso(0.026f, 0.9f, 1.36f)}, Paint(T, [](float u, float v) {
            glm::vec3 c = (static_cast<int>(u * 16.0f) % 2 == 0) ? Rgb(30, 28, 40) : Rgb(180, 184, 200);
            // Hash on whole-number cells gives one value per cell of a 40 by 40 grid, so a speck
            // fills its cell. The 0.94 limit turns roughly 6 percent of the cells white.
            if (Hash(std::floor(u * 40), std::floor(v * 40)) > 0.94f) c = Rgb(255, 255, 255);
            return c;
        }));
    add("top_golden", {Torso(0.03f, 0.8f), Sleeves(0.02f, 1.9f), Collar(0.11f)}, Paint(T, Gold));

    // Bottoms
    add("bot_basic", {Legs(0.012f, 1.8f)}, Paint(T, [](float u, float v) { return Denim(u, v, Rgb(44, 70, 140)); }));
    {
        MeshPart pockets = BothSides([](const std::string& s, bool left) {
            const glm::vec3 th = Js("thigh", s), sh = Js("shin", s);
            // A point 45 percent of the way from hip to knee, pushed 0.09 outwards to the side of
            // the leg. Binding to the thigh alone keeps the pocket from deforming at the knee.
            const glm::vec3 c = glm::mix(th, sh, 0.45f) + glm::vec3(left ? 0.09f : -0.09f, 0, 0);
            return Box(c, {0.025f, 0.06f, 0.055f}, BindS("thigh", s, nullptr, nullptr, false, false), kWhite);
        });
        add("bot_cargo", {Legs(0.018f, 1.8f), pockets}, Paint(T, [](float u, float v) {
                const float n = Noise(u * 8, v * 8);
                // Cuts smooth noise into three flat colours; raising a limit shrinks the darker
                // patches.
                return n > 0.62f ? Rgb(98, 100, 60) : (n > 0.4f ? Rgb(150, 140, 92) : Rgb(184, 170, 118));
            }));
    }
    add("bot_skirt",
        {Tube({0.0f, 0.99f, 0.0f}, {0.0f, 0.60f, 0.0f}, 0.215f, 0.34f, Bind("hips"), kWhite, kNoCaps, {1.0f, 0.85f}, 28, 6)},
        Paint(T, [](float u, float v) {
            glm::vec3 c = Rgb(180, 30, 50);
            if (std::fmod(u * 12.0f, 1.0f) < 0.25f) c = glm::mix(c, Rgb(20, 20, 40), 0.6f);
            // Dark bands stack where they cross. Red starts at 180, becomes 84 after the first mix
            // (180 * 0.4 + 20 * 0.6) and 52 after the second. The yellow line comes last so that
            // it stays unbroken across the v bands.
            if (std::fmod(v * 10.0f, 1.0f) < 0.25f) c = glm::mix(c, Rgb(20, 20, 40), 0.5f);
            if (std::fmod(u * 12.0f + 0.5f, 1.0f) < 0.05f) c = Rgb(250, 220, 120);
            return c;
        }));
    add("bot_leather", {Legs(0.014f, 1.85f)}, Paint(T, [](float u, float v) {
            // Two highlights per turn, at u = 0.125 and 0.625. The sixth power narrows them: a
            // wave value of 0.5 drops to about 0.016, leaving most of the surface near black.
            const float sheen = std::pow(0.5f + 0.5f * std::sin(u * glm::two_pi<float>() * 2.0f), 6.0f);
            return glm::mix(Rgb(22, 20, 26), Rgb(120, 110, 130), sheen * 0.6f);
        }));
    add("bot_shorts", {Legs(0.016f, 0.55f)}, Paint(T, [](float u, float) {
            // Distance to the nearer side seam. u wraps around the leg, so 0 and 1 are the same
            // seam and each contributes half of that stripe.
            const float side = std::min(std::fabs(u - 0.0f), std::min(std::fabs(u - 0.5f), std::fabs(u - 1.0f)));
            return side < 0.035f ? Rgb(250, 250, 255) : Rgb(30, 40, 110);
        }));
    add("bot_golden", {Legs(0.016f, 1.8f)}, Paint(T, Gold));

    // Feet
    auto shoeTex = [](glm::vec3 top, glm::vec3 stripe) {
        return Paint(64, [=](float u, float v) {
            if (std::fabs(v - 0.55f) < 0.06f) return stripe;
            return top * (0.92f + 0.08f * Noise(u * 30, v * 30));
        });
    };
    add("feet_basic", {Shoes(0.012f, 0.0f)}, shoeTex(Rgb(245, 245, 250), Rgb(255, 80, 120)));
    add("feet_hightops", {Shoes(0.014f, 0.24f)}, shoeTex(Rgb(230, 50, 60), Rgb(250, 250, 250)));
    add("feet_boots", {Shoes(0.018f, 0.36f)}, Paint(64, [](float u, float v) {
            return Rgb(58, 40, 30) * (0.8f + 0.2f * Noise(u * 20, v * 20));
        }));
    add("feet_platform", {Shoes(0.05f, 0.0f)}, shoeTex(Rgb(150, 70, 220), Rgb(255, 230, 80)));
    {
        MeshPart skates = Shoes(0.012f, 0.2f);
        skates.Append(BothSides([](const std::string& s, bool) {
            const glm::vec3 f = Js("foot", s);
            MeshPart w;
            // Four wheels along the foot, centred at y = -0.02, below the sole's underside at
            // 0.008. They are bound to the foot, as the shoe is, so they stay attached when it
            // tilts.
            for (float z : {-0.06f, 0.0f, 0.07f, 0.13f})
                w.Append(Ring({f.x, -0.02f, z}, {1, 0, 0}, 0.018f, 0.014f, BindS("foot", s, nullptr, nullptr, false, false),
                              {1.0f, 0.85f, 0.2f, 1.0f}, 12, 6));
            return w;
        }));
        add("feet_skates", {skates}, shoeTex(Rgb(60, 200, 240), Rgb(250, 250, 255)));
    }
    add("feet_golden", {Shoes(0.016f, 0.34f)}, Paint(64, Gold));

    // Face
    {
        MeshPart glasses;
        for (bool left : {true, false}) {
            // Frames sit 0.03 in front of the eye centres. The arms start at the outer edge of
            // each ring, 0.062 out, and the bridge below joins the inner edges at x = 0.028 and
            // -0.028.
            const glm::vec3 e = (left ? kEyeL : Mirror(kEyeL)) + glm::vec3(0, 0, 0.03f);
            glasses.Append(Ring(e, {0, 0, 1}, 0.062f, 0.011f, Bind("head"), kWhite, 24, 6));
            glasses.Append(Tube(e + glm::vec3(left ? 0.062f : -0.062f, 0, 0), {left ? 0.255f : -0.255f, 1.83f, 0.05f},
                                0.009f, 0.009f, Bind("head"), kWhite, kBothCaps, {1, 1}, 6, 3));
        }
        glasses.Append(Tube(kEyeL + glm::vec3(-0.062f, 0.01f, 0.03f), Mirror(kEyeL) + glm::vec3(0.062f, 0.01f, 0.03f), 0.009f,
                            0.009f, Bind("head"), kWhite, kBothCaps, {1, 1}, 6, 3));
        add("face_glasses", {glasses}, Paint(32, [](float, float) { return Rgb(180, 110, 40); }));
    }
    {
        MeshPart shades;
        for (bool left : {true, false})
            shades.Append(Extruded(StarOutline(0.085f), (left ? kEyeL : Mirror(kEyeL)) + glm::vec3(0, 0, 0.035f), 0.018f,
                                   Bind("head"), kWhite));
        add("face_shades", {shades}, Paint(64, [](float u, float v) {
                return glm::mix(Rgb(255, 60, 160), Rgb(120, 40, 220), v) * (0.7f + 0.3f * u);
            }));
    }
    {
        MeshPart mask = Ellipsoid({0.0f, 1.80f, 0.0f}, {0.29f, 0.275f, 0.27f}, Bind("head"), kWhite, 28, 16, 0.3f, 1.0f);
        for (int i = 0; i < 5; ++i) {
            // Five spikes at -60, -30, 0, 30 and 60 degrees. The sine spreads their bases across
            // the top of the head and also leans each tip outwards, so they fan out while the
            // middle one stands upright.
            const float a = glm::radians(-60.0f + 30.0f * static_cast<float>(i));
            const glm::vec3 base{std::sin(a) * 0.2f, 2.0f, std::cos(a) * 0.05f - 0.02f};
            mask.Append(Tube(base, base + glm::vec3(std::sin(a) * 0.06f, 0.16f, 0.0f), 0.05f, 0.004f, Bind("head"), kWhite,
                             true, {1, 1}, 10, 4));
        }
        add("face_mask", {mask}, Paint(T, [](float u, float v) {
                glm::vec3 c = Rgb(28, 26, 34);
                const float eyeBand = std::fabs(v - 0.57f);
                // Patches lie 0.06 either side of the front. That matches the real eyes: kEyeL is
                // 0.09 across and 0.232 forward, about 21 degrees or 0.06 of a turn from the
                // middle.
                if (eyeBand < 0.05f && (std::fabs(u - 0.19f) < 0.05f || std::fabs(u - 0.31f) < 0.05f)) c = Rgb(240, 240, 250);
                if (std::fmod(u * 20.0f, 1.0f) < 0.06f && v < 0.45f) c = Rgb(200, 30, 50);
                return c;
            }));
    }
    {
        MeshPart phones;
        const int n = 12;
        for (int i = 0; i < n; ++i) {
            // The band is an arc from -80 to 80 degrees in 12 straight pieces. Each piece ends at
            // the angle where the next begins, so the chain has no gaps. Its ends, at about x =
            // 0.295 and y = 1.85, fall inside the ear cups, which span x 0.25 to 0.33 with radius
            // 0.085.
            const float a0 = glm::radians(-80.0f + 160.0f * static_cast<float>(i) / n);
            const float a1 = glm::radians(-80.0f + 160.0f * static_cast<float>(i + 1) / n);
            const glm::vec3 p0{std::sin(a0) * 0.30f, 1.80f + std::cos(a0) * 0.29f, -0.02f};
            const glm::vec3 p1{std::sin(a1) * 0.30f, 1.80f + std::cos(a1) * 0.29f, -0.02f};
            phones.Append(Tube(p0, p1, 0.022f, 0.022f, Bind("head"), kWhite, kBothCaps, {1, 1}, 8, 2));
        }
        for (float s : {1.0f, -1.0f})
            phones.Append(Tube({s * 0.25f, 1.80f, -0.02f}, {s * 0.33f, 1.80f, -0.02f}, 0.085f, 0.085f, Bind("head"), kWhite,
                               true, {1, 1}, 18, 3));
        add("face_headphones", {phones}, Paint(64, [](float u, float v) {
                return (v > 0.45f && v < 0.55f) ? Rgb(40, 230, 200) : Rgb(34, 32, 44) * (0.9f + 0.2f * u);
            }));
    }
    add("face_visor", {Ellipsoid({0.0f, 1.80f, 0.0f}, {0.285f, 0.27f, 0.265f}, Bind("head"), kWhite, 28, 4, 0.53f, 0.62f)},
        Paint(64, Gold));
    return g;
}

// Times are in seconds and rotations in degrees about x, y and z, relative to rest. Every track
// starts at zero and ends at zero, or at a full turn, so a clip can repeat or hand over to another
// without a jump. Two equal keys in a row hold a pose.
std::vector<Clip> Clips() {
    using V = glm::vec3;
    // t and v run in parallel: each time needs exactly one value, and nothing here checks the
    // counts.
    auto track = [](const char* joint, std::vector<float> t, std::vector<V> v, const char* path = "rotation") {
        return Clip::Track{JointIndex(joint), path, std::move(t), std::move(v)};
    };
    // Breathing and a relaxed sway, shared by the idles.
    auto breathe = [&](float len) {
        return std::vector<Clip::Track>{
            track("chest", {0, len / 2, len}, {V(0), V(-3, 0, 0), V(0)}),
            track("head", {0, len / 3, 2 * len / 3, len}, {V(0), V(2, 6, 2), V(2, -6, -2), V(0)}),
            track("hips", {0, len / 2, len}, {V(0), V(0, -0.012f, 0), V(0)}, "translation"),
        };
    };
    std::vector<Clip> clips;
    auto add = [&](const char* name, std::vector<Clip::Track> tracks) { clips.push_back({name, std::move(tracks)}); };
    // Joins the lists without merging. A clip that adds its own rotation for chest or head, or
    // translation for hips, would end up with two tracks driving the same thing.
    auto plus = [](std::vector<Clip::Track> a, std::vector<Clip::Track> b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };

    add("idle_basic", plus(breathe(3.0f), {
                                              track("upperarm_L", {0, 1.5f, 3}, {V(0), V(0, 0, 4), V(0)}),
                                              track("upperarm_R", {0, 1.5f, 3}, {V(0), V(0, 0, -4), V(0)}),
                                          }));
    // Mirroring a pose from left to right keeps the x angle and negates y and z: (-55, 10, -30)
    // becomes (-55, -10, 30). The same rule links the other left and right pairs below.
    const V crossL(-55, 10, -30), crossR(-55, -10, 30), foreL(-20, 95, 0), foreR(-20, -95, 0);
    add("idle_cruza", plus(breathe(3.2f), {
                                              track("upperarm_L", {0, 0.4f, 2.8f, 3.2f}, {V(0), crossL, crossL, V(0)}),
                                              track("upperarm_R", {0, 0.4f, 2.8f, 3.2f}, {V(0), crossR, crossR, V(0)}),
                                              track("forearm_L", {0, 0.4f, 2.8f, 3.2f}, {V(0), foreL, foreL, V(0)}),
                                              track("forearm_R", {0, 0.4f, 2.8f, 3.2f}, {V(0), foreR, foreR, V(0)}),
                                          }));
    // Hands-on-hips pose, used by idle_cintura and again by vestuario at the end; a change here
    // affects both clips.
    const V hipL(0, 0, 25), hipR(0, 0, -25), elbL(0, 0, -75), elbR(0, 0, 75);
    add("idle_cintura", plus(breathe(3.0f), {
                                                track("upperarm_L", {0, 0.4f, 2.6f, 3}, {V(0), hipL, hipL, V(0)}),
                                                track("upperarm_R", {0, 0.4f, 2.6f, 3}, {V(0), hipR, hipR, V(0)}),
                                                track("forearm_L", {0, 0.4f, 2.6f, 3}, {V(0), elbL, elbL, V(0)}),
                                                track("forearm_R", {0, 0.4f, 2.6f, 3}, {V(0), elbR, elbR, V(0)}),
                                                track("spine", {0, 1.5f, 3}, {V(0), V(0, 0, 4), V(0)}),
                                            }));
    // The upper arm stays raised from 0.35 to 2.0 while the forearm alone swings from side to side
    // every quarter of a second, which makes the wave.
    add("ola", {
                   track("upperarm_L", {0, 0.35f, 2.0f, 2.4f}, {V(0), V(0, 0, 150), V(0, 0, 150), V(0)}),
                   track("forearm_L", {0, 0.35f, 0.6f, 0.85f, 1.1f, 1.35f, 1.6f, 1.85f, 2.4f},
                         {V(0), V(0, 0, 20), V(0, 0, -25), V(0, 0, 25), V(0, 0, -25), V(0, 0, 25), V(0, 0, -25), V(0, 0, 20), V(0)}),
                   track("head", {0, 0.5f, 1.9f, 2.4f}, {V(0), V(0, 10, 8), V(0, 10, 8), V(0)}),
                   track("spine", {0, 0.5f, 1.9f, 2.4f}, {V(0), V(0, 0, -5), V(0, 0, -5), V(0)}),
               });
    // The hips sink by 0.14 on the same key times as the thighs and shins bend. Shift them
    // together, or the feet will slide through or off the floor during the crouch.
    add("ninja", {
                     track("hips", {0, 0.4f, 1.9f, 2.4f}, {V(0), V(0, -0.14f, 0), V(0, -0.14f, 0), V(0)}, "translation"),
                     track("thigh_L", {0, 0.4f, 1.9f, 2.4f}, {V(0), V(-45, 0, 8), V(-45, 0, 8), V(0)}),
                     track("thigh_R", {0, 0.4f, 1.9f, 2.4f}, {V(0), V(-20, 0, -14), V(-20, 0, -14), V(0)}),
                     track("shin_L", {0, 0.4f, 1.9f, 2.4f}, {V(0), V(70, 0, 0), V(70, 0, 0), V(0)}),
                     track("shin_R", {0, 0.4f, 1.9f, 2.4f}, {V(0), V(40, 0, 0), V(40, 0, 0), V(0)}),
                     track("upperarm_L", {0, 0.4f, 1.9f, 2.4f}, {V(0), V(-80, 0, 30), V(-80, 0, 30), V(0)}),
                     track("upperarm_R", {0, 0.4f, 1.9f, 2.4f}, {V(0), V(-30, 0, -60), V(-30, 0, -60), V(0)}),
                     track("forearm_R", {0, 0.4f, 1.9f, 2.4f}, {V(0), V(0, 0, 60), V(0, 0, 60), V(0)}),
                     track("spine", {0, 0.4f, 1.9f, 2.4f}, {V(0), V(10, -20, 0), V(10, -20, 0), V(0)}),
                 });
    add("grulla", {
                      track("thigh_R", {0, 0.5f, 2.1f, 2.6f}, {V(0), V(-75, 0, -10), V(-75, 0, -10), V(0)}),
                      track("shin_R", {0, 0.5f, 2.1f, 2.6f}, {V(0), V(90, 0, 0), V(90, 0, 0), V(0)}),
                      track("upperarm_L", {0, 0.5f, 1.3f, 2.1f, 2.6f}, {V(0), V(0, 0, 140), V(0, 0, 150), V(0, 0, 140), V(0)}),
                      track("upperarm_R", {0, 0.5f, 1.3f, 2.1f, 2.6f}, {V(0), V(0, 0, -140), V(0, 0, -150), V(0, 0, -140), V(0)}),
                      track("hips", {0, 0.5f, 1.3f, 2.1f, 2.6f}, {V(0), V(0, 0.02f, 0), V(0, 0.03f, 0), V(0, 0.02f, 0), V(0)},
                            "translation"),
                  });
    add("hora", {
                    track("upperarm_L", {0, 0.4f, 1.8f, 2.2f}, {V(0), V(-70, -20, -30), V(-70, -20, -30), V(0)}),
                    track("forearm_L", {0, 0.4f, 1.8f, 2.2f}, {V(0), V(-20, 80, 0), V(-20, 80, 0), V(0)}),
                    track("head", {0, 0.5f, 1.7f, 2.2f}, {V(0), V(22, 14, 0), V(22, 14, 0), V(0)}),
                });
    add("mano", {
                    track("upperarm_R", {0, 0.35f, 1.6f, 2.0f}, {V(0), V(-10, 0, -120), V(-10, 0, -120), V(0)}),
                    track("forearm_R", {0, 0.35f, 1.6f, 2.0f}, {V(0), V(0, 0, -100), V(0, 0, -100), V(0)}),
                    track("head", {0, 0.4f, 1.6f, 2.0f}, {V(0), V(0, -10, -16), V(0, -10, -16), V(0)}),
                });
    // The turn is split into quarters because interpolation along the shortest path would see 0
    // and 360 as the same orientation and not move. Steps of 90 stay well below the half turn
    // where the direction becomes ambiguous.
    add("vuelta", {
                      track("root", {0, 0.5f, 1.0f, 1.5f, 2.0f}, {V(0), V(0, 90, 0), V(0, 180, 0), V(0, 270, 0), V(0, 360, 0)}),
                      track("upperarm_L", {0, 0.3f, 1.7f, 2.0f}, {V(0), V(0, 0, 60), V(0, 0, 60), V(0)}),
                      track("upperarm_R", {0, 0.3f, 1.7f, 2.0f}, {V(0), V(0, 0, -60), V(0, 0, -60), V(0)}),
                      track("hips", {0, 1.0f, 2.0f}, {V(0), V(0, 0.05f, 0), V(0)}, "translation"),
                  });
    // Shared by every track of festejo, so each needs six values: rest, crouch at 0.3, top of the
    // jump at 0.65, landing at 1.0, standing at 1.3, rest. The arms are still up at 1.3 and come
    // down during the last stretch.
    const std::vector<float> jump{0, 0.3f, 0.65f, 1.0f, 1.3f, 2.0f};
    add("festejo", {
                       track("hips", jump, {V(0), V(0, -0.1f, 0), V(0, 0.28f, 0), V(0, -0.08f, 0), V(0, 0, 0), V(0)}, "translation"),
                       track("thigh_L", jump, {V(0), V(-35, 0, 0), V(5, 0, 0), V(-30, 0, 0), V(0), V(0)}),
                       track("thigh_R", jump, {V(0), V(-35, 0, 0), V(5, 0, 0), V(-30, 0, 0), V(0), V(0)}),
                       track("shin_L", jump, {V(0), V(60, 0, 0), V(10, 0, 0), V(55, 0, 0), V(0), V(0)}),
                       track("shin_R", jump, {V(0), V(60, 0, 0), V(10, 0, 0), V(55, 0, 0), V(0), V(0)}),
                       track("upperarm_L", jump, {V(0), V(0, 0, 20), V(0, 0, 160), V(0, 0, 150), V(0, 0, 140), V(0)}),
                       track("upperarm_R", jump, {V(0), V(0, 0, -20), V(0, 0, -160), V(0, 0, -150), V(0, 0, -140), V(0)}),
                       track("head", jump, {V(0), V(10, 0, 0), V(-15, 0, 0), V(0), V(-5, 0, 0), V(0)}),
                   });
    std::vector<float> clapT{0, 0.3f};
    std::vector<V> clapL{V(0), V(-60, 0, -20)}, clapR{V(0), V(-60, 0, 20)}, fL{V(0), V(0, 50, 0)}, fR{V(0), V(0, -50, 0)};
    // Adds keys at 0.45, 0.70, 0.95, 1.20 and 1.45. Even steps bring the arms in and odd ones open
    // them, giving three claps at 0.45, 0.95 and 1.45. The time list and the four value lists must
    // grow together, ending with eight entries each.
    for (int i = 0; i < 5; ++i) {
        const float t = 0.45f + 0.25f * static_cast<float>(i);
        clapT.push_back(t);
        const bool in = i % 2 == 0;
        clapL.push_back(V(-60, 0, in ? -35 : -15));
        clapR.push_back(V(-60, 0, in ? 35 : 15));
        fL.push_back(V(0, in ? 70 : 45, 0));
        fR.push_back(V(0, in ? -70 : -45, 0));
    }
    clapT.push_back(2.0f);
    clapL.push_back(V(0));
    clapR.push_back(V(0));
    fL.push_back(V(0));
    fR.push_back(V(0));
    add("aplauso", {
                       track("upperarm_L", clapT, clapL),
                       track("upperarm_R", clapT, clapR),
                       track("forearm_L", clapT, fL),
                       track("forearm_R", clapT, fR),
                       track("head", {0, 1.0f, 2.0f}, {V(0), V(-8, 0, 0), V(0)}),
                   });
    // The arm is aimed by 0.2 and held until 0.9, with a kick in between: the chest tips back
    // first, at 0.35, and the arm follows at 0.5.
    add("disparo", {
                       track("upperarm_R", {0, 0.2f, 0.5f, 0.9f, 1.2f}, {V(0), V(-95, 0, -40), V(-100, 0, -40), V(-95, 0, -40), V(0)}),
                       track("forearm_R", {0, 0.2f, 0.5f, 0.9f, 1.2f}, {V(0), V(0, 0, 0), V(-25, 0, 0), V(0), V(0)}),
                       track("chest", {0, 0.2f, 0.35f, 0.9f, 1.2f}, {V(0), V(0, -25, 0), V(6, -25, 0), V(0, -25, 0), V(0)}),
                       track("head", {0, 0.2f, 0.9f, 1.2f}, {V(0), V(0, -20, 0), V(0, -20, 0), V(0)}),
                   });
    add("vestuario", {
                         track("root", {0, 0.45f, 1.2f, 1.8f}, {V(0), V(0, 35, 0), V(0, -35, 0), V(0)}),
                         track("upperarm_L", {0, 0.3f, 1.5f, 1.8f}, {V(0), hipL, hipL, V(0)}),
                         track("upperarm_R", {0, 0.3f, 1.5f, 1.8f}, {V(0), hipR, hipR, V(0)}),
                         track("forearm_L", {0, 0.3f, 1.5f, 1.8f}, {V(0), elbL, elbL, V(0)}),
                         track("forearm_R", {0, 0.3f, 1.5f, 1.8f}, {V(0), elbR, elbR, V(0)}),
                     });
    return clips;
}

}  // namespace rieles::tools
