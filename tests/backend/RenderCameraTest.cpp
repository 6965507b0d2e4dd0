// Cameras, rays and planes, and simple particles: the maths touch placement and effects rely on.
#include <gtest/gtest.h>

#include "engine/render/Camera.h"
#include "engine/render/Particles.h"

namespace rieles {
namespace {

// Projects points on the y = 0 ground to pixels, casts a ray back through each pixel and
// intersects it with the ground, which must give the same x and z.
TEST(RenderCamera, ScreenPointsAndRaysAgree) {
    Camera cam;
    cam.pixelWidth = 720;
    cam.pixelHeight = 1280;
    cam.position = {0.0f, 1.6f, -1.2f};
    cam.LookAt({0.0f, 0.0f, 1.0f});
    const Plane ground({0, 1, 0}, {0, 0, 0});
    const glm::vec3 points[] = {{0, 0, 1}, {-0.4f, 0, 0.5f}, {0.45f, 0, 3.0f}, {0.1f, 0, 11.0f}};
    for (const auto& p : points) {
        const glm::vec3 s = cam.WorldToScreenPoint(p);
        EXPECT_GT(s.z, 0.0f) << "in front of the camera";
        const Ray ray = cam.ScreenPointToRay({s.x, s.y});
        float enter = 0.0f;
        // Stops the test on a miss, since the hit point below needs a valid distance.
        ASSERT_TRUE(ground.Raycast(ray, enter));
        const glm::vec3 back = ray.GetPoint(enter);
        EXPECT_NEAR(back.x, p.x, 1e-3f);
        EXPECT_NEAR(back.z, p.z, 1e-3f);
    }
    // The point looked at is the screen's centre; x grows to the right, y upwards.
    const glm::vec3 centre = cam.WorldToScreenPoint({0, 0, 1});
    EXPECT_NEAR(centre.x, 360.0f, 1e-2f);
    EXPECT_NEAR(centre.y, 640.0f, 1e-2f);
    EXPECT_GT(cam.WorldToScreenPoint({0.3f, 0, 1}).x, 360.0f);
    EXPECT_GT(cam.WorldToScreenPoint({0, 0, 4}).y, 640.0f) << "farther along the rails is higher up the screen";
    // The target lies on the view axis, so its local depth is its whole distance from the camera:
    // sqrt(1.6² + 2.2²), about 2.72.
    EXPECT_NEAR(cam.WorldToCameraLocal({0, 0, 1}).z, glm::length(glm::vec3(0, 1.6f, -2.2f)), 1e-4f);
}

TEST(RenderCamera, PlaneRaycastEdges) {
    const Plane ground({0, 2, 0}, {0, 1, 0});  // normal is normalised
    float enter = 0.0f;
    EXPECT_FALSE(ground.Raycast({{0, 2, 0}, {1, 0, 0}}, enter)) << "parallel";
    EXPECT_FALSE(ground.Raycast({{0, 2, 0}, {0, 1, 0}}, enter)) << "plane behind the ray";
    EXPECT_TRUE(ground.Raycast({{0, 3, 0}, {0, -1, 0}}, enter));
    EXPECT_FLOAT_EQ(enter, 2.0f);
    // Height 4 above a plane at height 1 gives 3; with the normal left at length 2 it would come
    // out as 6.
    EXPECT_FLOAT_EQ(ground.GetDistanceToPoint({5, 4, 5}), 3.0f);
}

TEST(RenderParticles, LiveShrinkAndDrawAsOneMesh) {
    ParticleSettings s;
    s.lifetime = 0.5f;
    s.maxParticles = 30;
    ParticleSystem ps(s, 7);
    ps.Emit({0, 0, 0}, 20);
    // Asks for 40 in total, past the limit of 30.
    ps.Emit({1, 0, 0}, 20);
    EXPECT_EQ(ps.AliveCount(), 30u) << "capped";
    Material mat;
    // The pending list is shared static state, so earlier submissions must go before counting.
    Graphics::Pending().Clear();
    ps.Update(0.25f);
    ps.Draw(mat);
    EXPECT_EQ(Graphics::Pending().size(), 1u);
    EXPECT_EQ(ps.mesh().vertices.size(), 30u * 4);
    // Neighbouring corners of the first particle's quad, so their distance is its side.
    const float side = glm::length(ps.mesh().vertices[1] - ps.mesh().vertices[0]);
    EXPECT_NEAR(side, s.size * 0.5f, 1e-5f) << "half way through its life, half its size";
    // Total age 0.25 + 0.3 = 0.55 s, past the 0.5 s lifetime.
    ps.Update(0.3f);
    EXPECT_EQ(ps.AliveCount(), 0u);
    Graphics::Pending().Clear();
    ps.Draw(mat);
    EXPECT_EQ(Graphics::Pending().size(), 0u);
}

}  // namespace
}  // namespace rieles
