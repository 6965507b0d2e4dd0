/*
 * Turns the objects below a canvas into textured batches for drawing and delivers mouse and touch
 * events to the controls among them. Build walks the tree and leaves two results: the batches that
 * Draw submits, and a hit list in drawing order that Raycast, CollectSelectables and the pointer
 * routing read. Input therefore works on the rectangles of the last build, and a canvas whose hit
 * list was cleared catches no pointer until it is built again. Enabled canvases share one list,
 * through which a canvas learns whether another lies over a point.
 */
#include "engine/Engine.h"
#include "engine/render/Camera.h"
#include "engine/ui/Ui.h"
#include "engine/ui/Focus.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>

namespace rieles {
namespace {

// Created at the first call, so it exists whenever a canvas registers, whatever the order of
// static initialisation. It does not own the canvases: OnDisable has to take the pointer out.
std::vector<Canvas*>& Live() {
    static std::vector<Canvas*> v;
    return v;
}

glm::vec2 PointerPosition(int fingerId) {
    if (fingerId == kMouseFingerId) return Input::MousePosition();
    for (const Touch& t : Input::Touches())
        if (t.fingerId == fingerId) return t.position;
    // A finger that is not among the touches gets a point far off screen, where the interface
    // query finds nothing.
    return {-1e9f, -1e9f};
}

// Whether a higher canvas that takes pointers has interface at a screen point: the point is that canvas's, and
// the controls of lower canvases under it do not see the pointer (a pop-up's panel keeps presses from the menu
// behind it).
bool CoveredAbove(const Canvas& self, glm::vec2 screen) {
    // The comparison is strict, so canvases of equal order do not cover each other. The point is
    // converted by `c` itself because two canvases may have different scales.
    for (const Canvas* c : Live())
        if (c != &self && c->sortingOrder > self.sortingOrder && c->routePointers &&
            c->Raycast(c->ScreenToCanvas(screen)))
            return true;
    return false;
}

// Exact equality lets Draw keep the mesh it has when a rebuild gave the same geometry.
bool SameMesh(const UiMeshBuilder& b, const Mesh& m) {
    return b.vertices == m.vertices && b.colors == m.colors && b.uv == m.uv && b.indices == m.indices;
}

}  // namespace

glm::vec2 Canvas::ScreenPixels() const {
    if (screenSize.x > 0 && screenSize.y > 0) return glm::vec2(screenSize);
    if (const Camera* cam = Camera::Main(); cam && cam->pixelWidth > 0 && cam->pixelHeight > 0)
        return {static_cast<float>(cam->pixelWidth), static_cast<float>(cam->pixelHeight)};
    // With neither an explicit size nor a usable main camera, the screen counts as the reference
    // size, which makes the scale 1.
    return referenceResolution;
}

float Canvas::ScaleFactor() const {
    const glm::vec2 s = ScreenPixels();
    if (referenceResolution.x <= 0.0f || referenceResolution.y <= 0.0f) return 1.0f;
    // The smaller ratio makes the whole reference area fit. A 720 × 1280 reference on 1440 × 1920
    // pixels has ratios 2 and 1.5, so the scale is 1.5 and the root is 960 × 1280 units.
    if (expand) return std::min(s.x / referenceResolution.x, s.y / referenceResolution.y);
    // Between the width's and the height's ratio, on a logarithmic scale.
    const float lw = std::log2(s.x / referenceResolution.x), lh = std::log2(s.y / referenceResolution.y);
    const float m = std::clamp(matchWidthOrHeight, 0.0f, 1.0f);
    // With ratios 2 and 0.5 and m = 0.5 the logarithms are 1 and -1, their middle is 0 and the
    // scale is 1; a plain average would give 1.25.
    return std::exp2(lw + (lh - lw) * m);
}

UiRect Canvas::RootRect() const { return {{0.0f, 0.0f}, ScreenPixels() / ScaleFactor()}; }

std::size_t Canvas::quadCount() const {
    std::size_t n = 0;
    // Stops at batchesUsed_ because batches beyond it are kept from earlier frames for reuse.
    for (std::size_t i = 0; i < batchesUsed_; ++i) n += batches_[i]->mesh.vertices.size() / 4;
    return n;
}

void Canvas::OnEnable() {
    Engine::SetUiDraw(&Canvas::DrawLive);
    auto& live = Live();
    if (std::find(live.begin(), live.end(), this) == live.end()) live.push_back(this);
    // Stable, so equal orders stay in the order of enabling. The list is sorted here alone, while
    // DrawLive sorts its own copy at each draw.
    std::stable_sort(live.begin(), live.end(), [](Canvas* a, Canvas* b) { return a->sortingOrder > b->sortingOrder; });
    Input::SetPointerOverUiQuery([](int fingerId) { return Canvas::IsOverUi(PointerPosition(fingerId)); });
}

void Canvas::OnDisable() {
    auto& live = Live();
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
    hits_.clear();
    // Controls still hovered or pressed are told that the pointer left and was released, or they
    // would keep that look when the canvas returns. No click is sent, so disabling a canvas in
    // mid-press triggers nothing.
    for (auto& p : pointers_) {
        if (auto* h = static_cast<PointerHandler*>(p.hover.Get())) h->OnPointerExit({});
        if (auto* h = static_cast<PointerHandler*>(p.pressed.Get())) h->OnPointerUp({});
    }
    pointers_.clear();
}

const std::vector<Canvas*>& Canvas::LiveCanvases() { return Live(); }

// Appends to `out` without clearing it. Several graphics can lead to the same control, such as a
// button's background and its label, so a control already in the list is skipped. Rectangles are
// in canvas units, which the caller has to scale before comparing canvases.
void Canvas::CollectSelectables(std::vector<std::pair<Selectable*, UiRect>>& out) const {
    for (const auto& [g, r] : hits_) {
        if (g->IsDestroyed() || !g->IsActiveAndEnabled()) continue;
        auto* s = dynamic_cast<Selectable*>(HandlerFor(g));
        if (!s || std::any_of(out.begin(), out.end(), [&](const auto& e) { return e.first == s; })) continue;
        // The control's own rectangle when it has one (a label inside a button reports the button).
        auto* rt = s->GetComponent<RectTransform>();
        out.push_back({s, rt ? rt->WorldRect() : r});
    }
}

bool Canvas::IsOverUi(glm::vec2 screen) {
    for (Canvas* c : Live())
        if (c->Raycast(c->ScreenToCanvas(screen))) return true;
    return false;
}

// Hits were added in drawing order, so walking backwards meets the topmost graphic first.
Graphic* Canvas::Raycast(glm::vec2 p) const {
    for (auto it = hits_.rbegin(); it != hits_.rend(); ++it)
        if (it->second.Contains(p) && !it->first->IsDestroyed() && it->first->IsActiveAndEnabled()) return it->first;
    return nullptr;
}

// Climbs from the graphic to the nearest active handler, which is how a press on a label reaches
// the button that holds it.
PointerHandler* Canvas::HandlerFor(Graphic* g) const {
    if (!g) return nullptr;
    for (Transform* t = &g->transform(); t; t = t->Parent()) {
        for (const auto& c : t->gameObject()->Components())
            if (auto* h = dynamic_cast<PointerHandler*>(c.get()); h && h->IsActiveAndEnabled()) {
                auto* s = dynamic_cast<Selectable*>(h);
                // A control that is not interactable ends the search with nothing: it swallows the
                // press instead of passing it to a handler further up.
                return s && !s->interactable() ? nullptr : h;
            }
        // The canvas's own object is still searched, but nothing above it.
        if (t->gameObject()->GetComponent<Canvas>()) break;
    }
    return nullptr;
}

Canvas::PointerState& Canvas::State(int fingerId) {
    for (auto& p : pointers_)
        if (p.fingerId == fingerId) return p;
    pointers_.push_back({});
    pointers_.back().fingerId = fingerId;
    return pointers_.back();
}

// Sends one pointer's events in a fixed order: hover change, then press or drag, then release. A
// mouse press and release that arrive in one call over a new button give it Enter, Down, Up and
// Click.
void Canvas::Pointer(int fingerId, glm::vec2 screen, bool down, bool up) {
    const glm::vec2 p = ScreenToCanvas(screen);
    PointerState& st = State(fingerId);
    // A covered point counts as empty instead of returning early, so that the old hover still ends
    // and a press there still drops the focus.
    PointerHandler* h = CoveredAbove(*this, screen) ? nullptr : HandlerFor(Raycast(p));
    PointerEvent e{fingerId, p, p - st.last, st.pressAt};
    // The cast relies on hover, pressed and focused_ being filled from a PointerHandler, as this
    // method does.
    auto handler = [](const Ref<Component>& r) { return static_cast<PointerHandler*>(r.Get()); };

    if (handler(st.hover) != h) {
        if (auto* old = handler(st.hover)) old->OnPointerExit(e);
        st.hover = h ? h->ref() : nullptr;
        if (h) h->OnPointerEnter(e);
    }
    if (down) {
        st.down = true;
        st.pressAt = e.pressPosition = p;
        st.pressed = h ? h->ref() : nullptr;
        // Gets null when the press hit no selectable control, which clears the keyboard focus and
        // ends a running text edit.
        UiFocus::PointerPressed(dynamic_cast<Selectable*>(h));
        if (handler(focused_) != h) {
            if (auto* old = handler(focused_)) old->OnDeselect();
            focused_ = h ? h->ref() : nullptr;
            if (h) h->OnSelect();
        }
        if (h) h->OnPointerDown(e);
    } else if (st.down && p != st.last) {
        // Goes to the control that took the press, not to the one under the pointer, so a slider
        // keeps following a finger that slid off it.
        if (auto* ph = handler(st.pressed)) ph->OnDrag(e);
    }
    // A release whose press this canvas did not see is ignored.
    if (up && st.down) {
        st.down = false;
        PointerHandler* ph = handler(st.pressed);
        st.pressed = nullptr;
        if (ph) {
            ph->OnPointerUp(e);
            // A click needs the release over the handler that was pressed: pressing A and letting
            // go over B gives A its OnPointerUp and nobody a click.
            if (ph == h) ph->OnPointerClick(e);
        }
        if (fingerId != kMouseFingerId) {  // a lifted finger hovers nothing
            if (auto* old = handler(st.hover)) old->OnPointerExit(e);
            st.hover = nullptr;
        }
    }
    st.last = p;
}

void Canvas::Update() {
    // Comes before the routePointers test so that the keys work even when no canvas takes
    // pointers.
    UiFocus::Frame();
    if (!routePointers) return;
    for (const Touch& t : Input::Touches()) {
        // The mouse is handled below; taking its id here as well would deliver its events twice.
        if (t.fingerId == kMouseFingerId) continue;
        Pointer(t.fingerId, t.position, t.phase == TouchPhase::Began,
                t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled);
    }
    if (Input::MousePresent())
        Pointer(kMouseFingerId, Input::MousePosition(), Input::GetMouseButtonDown(0), Input::GetMouseButtonUp(0));
    // Forget fingers that are gone.
    pointers_.erase(std::remove_if(pointers_.begin(), pointers_.end(),
                                   [](const PointerState& s) { return s.fingerId != kMouseFingerId && !s.down; }),
                    pointers_.end());
}

// Visits an object before its children and siblings in order, which makes the result both the
// painting order and, read backwards, the hit order. An object without a RectTransform hands its
// parent's rectangle on.
void Canvas::Collect(Transform& parentT, const UiRect& parent, Color tint) {
    for (Transform* child : parentT.Children()) {
        GameObject* go = child->gameObject();
        if (!go->ActiveSelf() || go->IsDestroyPending()) continue;
        auto* rt = go->GetComponent<RectTransform>();
        UiRect r = rt ? rt->RectIn(parent) : parent;
        Color t = tint;
        bool blocks = true;
        if (auto* g = go->GetComponent<CanvasGroup>()) {
            // Alpha multiplies down the tree: a group at 0.5 inside another at 0.5 draws at 0.25.
            t.a *= g->alpha;
            blocks = g->blocksRaycasts;
        }
        // Leaves out the whole subtree, so what is fully transparent takes no presses either.
        if (t.a <= 0.0f) continue;
        Selectable* sel = go->GetComponent<Selectable>();
        for (const auto& c : go->Components()) {
            auto* g = dynamic_cast<Graphic*>(c.get());
            if (!g || !g->enabled()) continue;
            Color gt = t;
            UiRect gr = r;
            // The control's tint and pressed size affect just its target graphic; children still
            // get `r` and `t`. At a pressedScale of 0.9, a target 100 units wide is drawn 90 wide
            // about the same centre.
            if (sel && sel->targetGraphic == g) {
                gt *= sel->CurrentTint();
                if (sel->pressed()) {
                    const glm::vec2 cen = r.Center(), half = r.Size() * 0.5f * sel->pressedScale;
                    gr = {cen - half, cen + half};
                }
            }
            const Texture* tex = g->TextureOf();
            // A batch goes on while the texture stays the same. A texture met again later starts a
            // new batch, since joining the earlier one would change what overlaps what.
            if (batchesUsed_ == 0 || batches_[batchesUsed_ - 1]->sprite.get() != tex) {
                if (batchesUsed_ == batches_.size()) batches_.push_back(std::make_unique<Batch>());
                Batch& b = *batches_[batchesUsed_++];
                b.sprite = g->SpriteOf();
                b.build.Clear();
            }
            g->Fill(batches_[batchesUsed_ - 1]->build, gr, drawScale_, gt);
            // Records `r`, not the shrunken `gr`, so a finger at the edge does not lose a button
            // because pressing made it smaller.
            if (g->raycastTarget && blocks) hits_.push_back({g, r});
            // The ring's shape lives in the shared atlas, so it can join this batch only when the
            // graphic has no texture of its own.
            if (sel && sel->targetGraphic == g && !tex && sel->focusedWithRing()) {
                const UiRect ring{gr.min - focusRingGap, gr.max + focusRingGap};
                Color rc = focusRingColor;
                rc.a *= t.a;
                // The ring's border grows with its shorter side: 220 units give a border scale of
                // 2, and 55 or fewer give the minimum of 0.5.
                batches_[batchesUsed_ - 1]->build.Region(UiAtlas::Shared().Shape(UiShape::RoundedOutline), ring, rc,
                                                        drawScale_, std::max(0.5f, std::min(ring.Size().x, ring.Size().y) / 110.0f));
            }
        }
        Collect(*child, r, t);
    }
}

void Canvas::DrawLive() {
    // Live() is kept highest order first (for pointers), equal orders in the order they were switched on; a
    // stable sort to lowest first keeps that order among equals. No allocation after the first frames.
    static std::vector<Canvas*> orden;
    orden.assign(Live().begin(), Live().end());
    for (std::size_t i = 1; i < orden.size(); ++i)  // insertion sort: stable, and there are few canvases
        for (std::size_t j = i; j > 0 && orden[j - 1]->sortingOrder > orden[j]->sortingOrder; --j)
            std::swap(orden[j - 1], orden[j]);
    for (Canvas* c : orden)
        if (c->IsActiveAndEnabled()) c->Draw();
}

// Builds for the side effects alone: filling the graphics lays out their texts and requests their
// glyphs before the first draw needs them.
void Canvas::PrepareLive() {
    for (Canvas* c : Live()) {
        if (!c->IsActiveAndEnabled()) continue;
        c->Build();
        // As before any draw: no controls to press, no meshes built.
        c->hits_.clear();
        c->batchesUsed_ = 0;
    }
}

void Canvas::Build() {
    hits_.clear();
    batchesUsed_ = 0;
    // Has to be set before Collect, which passes it to each Fill.
    drawScale_ = ScaleFactor();
    Collect(transform(), RootRect(), Colors::White);
}

void Canvas::Draw() {
    Build();

    const glm::vec2 screen = ScreenPixels();
    glm::mat4 m = glm::scale(glm::mat4(1.0f), {drawScale_, drawScale_, 1.0f});
    if (const Camera* cam = Camera::Main(); cam && cam->pixelHeight > 0) {
        // One screen pixel, one unit in front of the camera.
        const float d = 1.0f;
        // At distance d the view is 2·tan(fov/2)·d high, and dividing by the pixel height gives
        // the size of one pixel. A 90 degree view 1000 pixels high gives 0.002 units.
        const float px = 2.0f * std::tan(glm::radians(cam->fieldOfView) * 0.5f) * d / static_cast<float>(cam->pixelHeight);
        // Read from right to left: canvas units become world units, the canvas origin moves to the
        // lower left corner of the view, and the camera's transform carries the plane along.
        m = cam->LocalToWorld() *
            glm::scale(glm::translate(glm::mat4(1.0f), {-screen.x * 0.5f * px, -screen.y * 0.5f * px, d}),
                       {px * drawScale_, px * drawScale_, 1.0f});
    }
    material_.depthTest = false;
    material_.fullResolution = true;  // the interface stays sharp at any render scale
    material_.queue = queue;
    for (std::size_t i = 0; i < batchesUsed_; ++i) {
        Batch& b = *batches_[i];
        // An unchanged interface uploads nothing. Swapping hands the old arrays to the builder,
        // whose next Clear leaves their memory for reuse.
        if (!SameMesh(b.build, b.mesh)) {
            b.mesh.vertices.swap(b.build.vertices);
            b.mesh.uv.swap(b.build.uv);
            b.mesh.colors.swap(b.build.colors);
            b.mesh.indices.swap(b.build.indices);
            b.mesh.MarkChanged();
            ++uploads_;
        }
        if (b.mesh.indices.empty()) continue;
        b.block.SetTexture("_BaseMap", b.sprite ? b.sprite : UiAtlas::Shared().texture());
        Graphics::DrawMesh(b.mesh, m, material_, &b.block);
    }
}

}  // namespace rieles
