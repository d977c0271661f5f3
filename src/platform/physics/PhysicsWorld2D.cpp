#include "platform/physics/PhysicsWorld2D.h"

#include <box2d/b2_distance.h>
#include <box2d/box2d.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>

#include "platform/engine/GameObject.h"
#include "platform/log/Log.h"
#include "platform/physics/Collider2D.h"
#include "platform/physics/Rigidbody2D.h"
#include "platform/physics/detail/BodyRecord.h"
#include "platform/physics/detail/ContactFrame.h"

namespace lapida {

using physics_detail::BodyRecord;
using physics_detail::fromB2;
using physics_detail::toB2;

namespace {

PhysicsWorld2D* gWorld = nullptr;

Collider2D* colliderOf(b2Fixture* f) {
    return reinterpret_cast<Collider2D*>(f->GetUserData().pointer);
}

b2BodyType toB2(BodyType t) {
    switch (t) {
        case BodyType::Dynamic:
            return b2_dynamicBody;
        case BodyType::Kinematic:
            return b2_kinematicBody;
        case BodyType::Static:
            return b2_staticBody;
    }
    return b2_dynamicBody;
}

std::uint64_t pairKey(std::uint32_t a, std::uint32_t b) {
    if (a > b) std::swap(a, b);
    return (std::uint64_t{a} << 32) | b;
}

enum class Kind { Enter, Stay, Exit };

constexpr std::uint32_t kNone = UINT32_MAX;

// Every contact phase of every world has a number of its own, so a contact kept from an earlier
// phase, or from a world gone, never reads a later one's pairs.
std::uint64_t gContactPhases = 0;

// A touching (solid) or overlapping (trigger) collider pair; `a` has the lower id.
struct ContactPair {
    std::uint64_t key = 0;
    Collider2D* a = nullptr;
    Collider2D* b = nullptr;
    bool trigger = false;
    bool entered = false;         // its enter has been told
    bool dead = false;            // a side left the world since the pair was found
    std::uint32_t touch = kNone;  // solid: the Box2D contact's slot, for where the two touch
};

// A touching fixture pair as found in a step (several may make one collider pair).
struct Found {
    std::uint64_t key;
    Collider2D* x;  // the lower id
    Collider2D* y;
    b2Contact* contact;  // a solid pair's Box2D contact; null for a trigger overlap
    bool xIsFixtureB;    // solid: the contact's fixture A belongs to y, so its normal is turned
};

// A stable sort that keeps its buffer: std::stable_sort would take one from the heap each call.
// Short runs by insertion, then bottom-up merges (std::merge keeps equal items in order).
template <class T, class Less>
void stableSortKept(std::vector<T>& v, std::vector<T>& scratch, Less less) {
    const std::size_t n = v.size();
    constexpr std::size_t kRun = 16;
    for (std::size_t lo = 0; lo < n; lo += kRun) {
        const std::size_t hi = std::min(n, lo + kRun);
        for (std::size_t i = lo + 1; i < hi; ++i) {
            const T x = v[i];
            std::size_t j = i;
            for (; j > lo && less(x, v[j - 1]); --j) v[j] = v[j - 1];
            v[j] = x;
        }
    }
    if (n <= kRun) return;
    scratch.resize(n);
    auto at = [](std::vector<T>& w, std::size_t k) {
        return w.begin() + static_cast<std::ptrdiff_t>(k);
    };
    for (std::size_t width = kRun; width < n; width *= 2) {
        for (std::size_t lo = 0; lo < n; lo += 2 * width) {
            const std::size_t mid = std::min(n, lo + width), hi = std::min(n, lo + 2 * width);
            std::merge(at(v, lo), at(v, mid), at(v, mid), at(v, hi), at(scratch, lo), less);
        }
        v.swap(scratch);
    }
}

// Room for n in a kept list whose size follows the scene from step to step: twice n when it
// must grow, so a peak a little above the last one finds its room already made.
void roomFor(std::vector<std::uint32_t>& v, std::size_t n) {
    if (n > v.capacity()) v.reserve(std::max(2 * n, 2 * v.capacity()));
}

// Each layer of a mask, as an index into lists by layer.
template <class F>
void forEachLayer(std::uint32_t mask, F&& f) {
    for (; mask; mask &= mask - 1) f(static_cast<std::size_t>(std::countr_zero(mask)));
}

// b2Contact* -> touch slot, open addressing kept across steps (a node map would allocate for
// every contact that begins). Only looked up, never walked, so its layout decides nothing.
class ContactSlots {
  public:
    static constexpr std::uint32_t kNone = UINT32_MAX;
    /// Room for n entries without growing.
    void reserve(std::size_t n) {
        while (n * 4 > table_.size() * 3) grow();
    }
    void put(b2Contact* c, std::uint32_t slot) {
        if ((size_ + 1) * 4 > table_.size() * 3) grow();
        std::size_t i = home(c);
        while (table_[i].key && table_[i].key != c) i = (i + 1) & mask_;
        if (!table_[i].key) ++size_;
        table_[i] = {c, slot};
    }
    /// Empties the table, keeping its room.
    void clear() {
        std::fill(table_.begin(), table_.end(), Entry{});
        size_ = 0;
    }
    /// Removes c and returns its slot, or kNone when it is not there.
    std::uint32_t take(b2Contact* c) {
        if (table_.empty()) return kNone;
        std::size_t i = home(c);
        while (table_[i].key != c) {
            if (!table_[i].key) return kNone;
            i = (i + 1) & mask_;
        }
        const std::uint32_t slot = table_[i].slot;
        // Backward shift: later entries of the run move up into the hole if their home allows.
        std::size_t hole = i;
        for (std::size_t j = (i + 1) & mask_; table_[j].key; j = (j + 1) & mask_) {
            const std::size_t h = home(table_[j].key);
            if (((j - h) & mask_) >= ((j - hole) & mask_)) {
                table_[hole] = table_[j];
                hole = j;
            }
        }
        table_[hole] = {};
        --size_;
        return slot;
    }

  private:
    struct Entry {
        b2Contact* key = nullptr;
        std::uint32_t slot = 0;
    };
    std::size_t home(const b2Contact* c) const {
        std::uint64_t h =
            static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(c)) * 0x9E3779B97F4A7C15ull;
        h ^= h >> 29;
        return static_cast<std::size_t>(h) & mask_;
    }
    void grow() {
        std::vector<Entry> old;
        old.swap(table_);
        table_.assign(std::max<std::size_t>(64, old.size() * 2), Entry{});
        mask_ = table_.size() - 1;
        size_ = 0;
        for (const Entry& e : old)
            if (e.key) put(e.key, e.slot);
    }
    std::vector<Entry> table_;
    std::size_t mask_ = 0;
    std::size_t size_ = 0;
};

// Keys are two collider ids below `idLimit`: a radix sort over just those bits, stable, much
// cheaper than a comparison sort for the thousands of trigger pairs of a crowded step.
void sortByKey(std::vector<Found>& v, std::vector<Found>& tmp, std::uint32_t idLimit) {
    if (v.size() < 64) {
        stableSortKept(v, tmp, [](const Found& x, const Found& y) { return x.key < y.key; });
        return;
    }
    int idBits = 1;
    while (idBits < 32 && (std::uint64_t{1} << idBits) <= idLimit) ++idBits;
    auto compact = [idBits](std::uint64_t key) {
        return ((key >> 32) << idBits) | (key & 0xFFFFFFFFu);
    };
    constexpr int kDigit = 11;
    tmp.resize(v.size());
    for (int shift = 0; shift < 2 * idBits; shift += kDigit) {
        std::uint32_t count[(1u << kDigit) + 1] = {};
        for (const Found& f : v) ++count[((compact(f.key) >> shift) & ((1u << kDigit) - 1)) + 1];
        for (std::uint32_t d = 1; d <= (1u << kDigit); ++d) count[d] += count[d - 1];
        for (const Found& f : v) tmp[count[(compact(f.key) >> shift) & ((1u << kDigit) - 1)]++] = f;
        v.swap(tmp);
    }
}

struct PendingExit {
    Ref<Collider2D> a, b;
    Ref<GameObject> aBody, bBody;  // the rigid bodies' objects, when not the colliders' own
    bool trigger = false;
};

}  // namespace

struct PhysicsWorld2D::Impl {
    struct LayerFilter : b2ContactFilter {
        bool ShouldCollide(b2Fixture* a, b2Fixture* b) override {
            // Triggers are found by our own overlap pass.
            if (a->IsSensor() || b->IsSensor()) return false;
            return physics_detail::layersTouch(colliderOf(a)->layer_, colliderOf(b)->layer_);
        }
    };
    // Box2D tells when a fixture pair starts and stops touching; the pairs touching now are
    // kept in key order between steps, so a step only merges in what began.
    struct Listener : b2ContactListener {
        Impl* m = nullptr;
        void BeginContact(b2Contact* c) override { m->began(c); }
        void EndContact(b2Contact* c) override { m->ended(c); }
    };
    struct Touch {
        Found found;
        // What the contact's frame is made from, kept for its life: its fixtures' bodies'
        // transforms and shapes' radii (read each step, without going through the fixtures).
        const b2Transform* xfA = nullptr;
        const b2Transform* xfB = nullptr;
        float rA = 0, rB = 0;
        bool live = false;
    };
    PhysicsWorld2D* self = nullptr;
    LayerFilter filter;
    Listener listener;
    b2World world{b2Vec2(0, 0)};
    std::vector<Touch> touches;  // slots
    ContactSlots touchOf;
    std::vector<std::uint32_t> freeTouches;   // reusable slots
    std::vector<std::uint32_t> endedTouches;  // free again after the next merge
    struct Ordered {
        std::uint64_t key;
        std::uint32_t slot;
    };
    std::vector<Ordered> touchOrder;          // live slots by key, as of the last merge
    std::vector<std::uint32_t> begunTouches;  // since the last merge, in the order Box2D told
    std::vector<Ordered> begunOrder, mergeScratch, sortScratch;
    std::vector<std::unique_ptr<BodyRecord>> bodies;
    // Records of bodies gone, kept for the next ones (pooled objects come and go all the time).
    std::vector<std::unique_ptr<BodyRecord>> spareRecords;
    // Kept lists for structure changes. One taken by a nested call is simply rebuilt there.
    std::vector<GameObject*> walkScratch;
    std::vector<Collider2D*> collidersScratch;
    // Exit batches, one per nesting level of flushPending (a told exit may destroy an object,
    // which flushes its own exits at once); a deque so a deeper level never moves a shallower one.
    std::deque<std::vector<PendingExit>> exitBatches;
    std::size_t exitDepth = 0;
    std::uint32_t nextColliderId = 0;

    std::vector<ContactPair> touching;  // this step's pairs, by key
    std::vector<ContactPair> previous;  // the step before's, while this step's pairs are told
    std::vector<Found> found;           // the trigger overlaps of a step
    std::vector<Found> foundScratch;
    // The pairs of `previous` that ended, in key order: each is told among this step's pairs,
    // before the first one with its key or after it (a pair that changed kind ends just before
    // it begins again). A pair of `touching` is told an enter until it has been.
    std::vector<std::uint32_t> exits;
    std::vector<PendingExit> pending;
    bool unloading = false;  // the scene is being torn down: nothing is told

    std::vector<ShapePiece2D> pieces;  // scratch for shape building
    std::vector<b2Fixture*> castHits;  // a circle cast's candidates

    bool extentsValid = false;
    b2AABB extents{};
    // Colliders with trigger fixtures in the world (in no order: what they find is sorted).
    std::vector<Collider2D*> triggers;

    bool worldUsed = false;          // a body was made since the world was last fresh
    std::uint64_t contactPhase = 0;  // the number of the last contact phase (gContactPhases)
    // physics_detail::fieldWrites as the last step's sync saw it; none yet.
    std::uint64_t syncedWrites = UINT64_MAX;

    void configureWorld() {
        world.SetContactFilter(&filter);
        world.SetContactListener(&listener);
        // Bodies the game teleports must see their contacts at once; a sleeping body would not.
        world.SetAllowSleeping(false);
        // Discrete steps, as bodies default to in common engines: nothing the game moves by force
        // is fast enough to cross a one-unit wall in a step, and sub-stepping costs a fifth of a
        // step.
        world.SetContinuousPhysics(false);
    }
    // Box2D's broad phase reuses its proxies and contacts in the order earlier ones were freed, so
    // the order it finds and solves contacts in depends on every scene before. A world left with
    // no body starts again from nothing, so a run plays the same whatever came before it (a
    // replay of the second run of a session starts in a fresh process).
    void freshWorld() {
        std::destroy_at(&world);
        std::construct_at(&world, b2Vec2(0, 0));
        configureWorld();
        touches.clear();
        touchOf.clear();
        freeTouches.clear();
        endedTouches.clear();
        touchOrder.clear();
        begunTouches.clear();
        worldUsed = false;
    }

    // ---- bodies and colliders ----
    BodyRecord* createRecord(GameObject* obj, Rigidbody2D* rb, b2BodyType type);
    void destroyRecord(BodyRecord* rec);
    BodyRecord* bodyFor(Collider2D* c);
    void attach(Collider2D* c, BodyRecord* rec);
    void detach(Collider2D* c);
    void buildFixtures(Collider2D* c);
    void destroyFixtures(Collider2D* c);
    ShapeFrame2D frameOf(const Collider2D* c, const BodyRecord* rec) const;
    void updateMass(BodyRecord* rec);
    void applyBodyParams(Rigidbody2D* rb);
    void purgePairs(Collider2D* c);
    // Ordered once, when the pair is found, so a step's merge reads no collider.
    static Found makeFound(Collider2D* x, Collider2D* y, b2Contact* contact) {
        if (x->id_ < y->id_) return {pairKey(x->id_, y->id_), x, y, contact, false};
        return {pairKey(x->id_, y->id_), y, x, contact, true};
    }
    void forgetPairs(Collider2D* c) {
        for (ContactPair& p : touching)
            if (p.a == c || p.b == c) p.dead = true;
    }

    void began(b2Contact* c) {
        std::uint32_t slot;
        if (freeTouches.empty()) {
            slot = static_cast<std::uint32_t>(touches.size());
            touches.emplace_back();
        } else {
            slot = freeTouches.back();
            freeTouches.pop_back();
        }
        b2Fixture* fa = c->GetFixtureA();
        b2Fixture* fb = c->GetFixtureB();
        touches[slot] = {makeFound(colliderOf(fa), colliderOf(fb), c),
                         &fa->GetBody()->GetTransform(),
                         &fb->GetBody()->GetTransform(),
                         fa->GetShape()->m_radius,
                         fb->GetShape()->m_radius,
                         true};
        touchOf.put(c, slot);
        begunTouches.push_back(slot);
    }
    void ended(b2Contact* c) {
        const std::uint32_t slot = touchOf.take(c);
        if (slot == ContactSlots::kNone) return;
        touches[slot].live = false;
        endedTouches.push_back(slot);
    }
    void mergeTouches();

    // ---- the step ----
    void syncIn(float dt);
    void syncOut();
    void collectContacts();
    void triggerOverlaps();
    struct GridMeta {
        std::uint32_t body;
        bool trigger;
        bool looks;  // a trigger that looks for its pairs in the grid
        bool moving;
    };
    struct GridFixture {
        b2Fixture* fixture;
        Collider2D* collider;
    };
    // The grid's items, as parallel arrays so the tests read only what they need.
    std::vector<b2AABB> gridBoxes;
    std::vector<GridMeta> gridMeta;
    std::vector<GridFixture> gridFixtures;
    std::vector<std::uint32_t> smallStart, smallItems, wideStart, wideItems, cellFill, wideFill,
        seenBy;
    std::vector<Collider2D*> gridTriggers, narrowTriggers;
    // Room reserve() makes per body for the step's kept lists.
    static constexpr std::size_t kFixturesPerBody = 2, kPairsPerBody = 2;
    // Colliders with fixtures, by the layer they were filtered with (the last list: a layer
    // outside the matrix, which meets every layer).
    static constexpr std::size_t kOtherLayers = layers::kCount;
    std::vector<Collider2D*> byLayer[layers::kCount + 1];
    static std::size_t layerList(int layer) {
        return layer >= 0 && layer < layers::kCount ? static_cast<std::size_t>(layer)
                                                    : kOtherLayers;
    }
    // For rays and casts: the fixtures of static bodies in a tree of their own, and the other
    // bodies' colliders by layer. A look that passes over the crowd's layer (for walls and a few
    // moving things) walks the walls' tree and tests those few, instead of walking the tree of
    // the whole crowd.
    b2DynamicTree staticTree;
    std::vector<Collider2D*> movingByLayer[layers::kCount];
    static bool onStaticBody(const Collider2D* c) {
        return static_cast<const BodyRecord*>(c->rec_)->body->GetType() == b2_staticBody;
    }
    // A collider in a list it can leave in constant time: `slot` is its place there.
    using Slot = std::uint32_t Collider2D::*;
    static void listIn(std::vector<Collider2D*>& list, Collider2D* c, Slot slot) {
        c->*slot = static_cast<std::uint32_t>(list.size());
        list.push_back(c);
    }
    static void unlistFrom(std::vector<Collider2D*>& list, Collider2D* c, Slot slot) {
        Collider2D* last = list.back();
        list[c->*slot] = last;
        last->*slot = c->*slot;
        list.pop_back();
        c->*slot = Collider2D::kNoSlot;
    }
    void listByLayer(Collider2D* c) {
        const std::size_t l = layerList(c->layer_);
        listIn(byLayer[l], c, &Collider2D::layerSlot_);
        // A layer outside the matrix is in no mask, so no ray looks for it.
        if (l != kOtherLayers && !onStaticBody(c))
            listIn(movingByLayer[l], c, &Collider2D::movingSlot_);
    }
    void unlistByLayer(Collider2D* c) {
        if (c->layerSlot_ == Collider2D::kNoSlot) return;
        const std::size_t l = layerList(c->layer_);
        unlistFrom(byLayer[l], c, &Collider2D::layerSlot_);
        if (c->movingSlot_ != Collider2D::kNoSlot)
            unlistFrom(movingByLayer[l], c, &Collider2D::movingSlot_);
    }
    // A collider with fixtures in the lists by layer and, on a static body, in the static tree
    // (every fixture the world makes is a circle or a convex polygon: one child each).
    void listShapes(Collider2D* c) {
        if (c->fixtures_.empty()) return;
        listByLayer(c);
        if (onStaticBody(c))
            for (b2Fixture* f : c->fixtures_)
                c->staticProxies_.push_back(staticTree.CreateProxy(f->GetAABB(0), f));
    }
    void unlistShapes(Collider2D* c) {
        for (const std::int32_t proxy : c->staticProxies_) staticTree.DestroyProxy(proxy);
        c->staticProxies_.clear();
        unlistByLayer(c);
    }
    // A static body moved by code: its fixtures' places in the static tree follow.
    void moveStaticShapes(const BodyRecord& rec) {
        for (Collider2D* c : rec.colliders)
            for (std::size_t k = 0; k < c->staticProxies_.size(); ++k)
                staticTree.MoveProxy(c->staticProxies_[k], c->fixtures_[k]->GetAABB(0),
                                     b2Vec2(0, 0));
    }
    // Colliders in the mask's layers that are not on static bodies.
    std::size_t movingIn(std::uint32_t mask) const {
        std::size_t n = 0;
        forEachLayer(mask, [&](std::size_t l) { n += movingByLayer[l].size(); });
        return n;
    }
    template <class F>
    void forEachMovingFixture(std::uint32_t mask, F&& f) const {
        forEachLayer(mask, [&](std::size_t l) {
            for (Collider2D* c : movingByLayer[l])
                for (b2Fixture* fixture : c->fixtures_) f(fixture);
        });
    }
    // Past this many moving candidates a look walks Box2D's tree of everything instead.
    static constexpr std::size_t kFewMoving = 64;
    void deliver();
    void flushPending(const Collider2D* only);
    void tell(Kind kind, bool trigger, Collider2D* a, Collider2D* b, GameObject* aBody,
              GameObject* bBody, std::uint32_t pair);
    // pair: a solid pair's place in `touching` (where the two touch is read from there), or
    // kNone; triggers have nothing to read.
    template <Kind K, bool Trigger>
    void tellBoth(Collider2D* a, Collider2D* b, GameObject* aBody, GameObject* bBody,
                  std::uint32_t pair);
    template <Kind K, bool Trigger>
    void tellSide(Collider2D* self, Collider2D* other, GameObject* bodyObj, std::uint32_t pair,
                  bool lowerSide);
    // Where a pair of this contact phase touches: the normal from a towards b, and the point.
    bool touchFrame(std::uint32_t pair, Vec2& normal, Vec2& point) const;
    const b2AABB& worldExtents();
};

// ------------------------------------------------------------------ construction

PhysicsWorld2D::PhysicsWorld2D() : impl_(std::make_unique<Impl>()) {
    if (gWorld) Log::warning("A second 2D physics world was made; the newest one is current");
    gWorld = this;
    impl_->self = this;
    impl_->listener.m = impl_.get();
    impl_->configureWorld();
}

PhysicsWorld2D::~PhysicsWorld2D() {
    if (Engine* e = Engine::tryGet()) e->removeSystem(this);
    for (auto& rec : impl_->bodies) {
        for (Collider2D* c : rec->colliders) {
            c->registered_ = false;
            physics_detail::setRecord(*c, nullptr);
            c->fixtures_.clear();
            c->triggerSlot_ = Collider2D::kNoSlot;
            c->layerSlot_ = Collider2D::kNoSlot;
            c->movingSlot_ = Collider2D::kNoSlot;
            c->staticProxies_.clear();
            c->world_ = nullptr;
        }
        if (rec->rigidbody) {
            rec->rigidbody->body_ = nullptr;
            rec->rigidbody->rec_ = nullptr;
            rec->rigidbody->world_ = nullptr;
        }
    }
    impl_->bodies.clear();
    if (gWorld == this) gWorld = nullptr;
}

PhysicsWorld2D* PhysicsWorld2D::current() {
    return gWorld;
}

std::size_t PhysicsWorld2D::bodyCount() const {
    return impl_->bodies.size();
}

std::size_t PhysicsWorld2D::colliderCount() const {
    std::size_t n = 0;
    for (auto& r : impl_->bodies) n += r->colliders.size();
    return n;
}

std::size_t PhysicsWorld2D::contactCount() const {
    return static_cast<std::size_t>(std::count_if(impl_->touching.begin(), impl_->touching.end(),
                                                  [](const ContactPair& p) { return !p.dead; }));
}

// ------------------------------------------------------------------ records

void PhysicsWorld2D::reserve(std::size_t extra) {
    Impl& m = *impl_;
    const std::size_t want = m.bodies.size() + extra;
    m.bodies.reserve(want);
    m.spareRecords.reserve(want);
    while (m.bodies.size() + m.spareRecords.size() < want) {
        auto rec = std::make_unique<BodyRecord>();
        rec->colliders.reserve(2);
        m.spareRecords.push_back(std::move(rec));
    }
    // Any of them may land on any layer, and any may be a trigger.
    for (auto& list : m.byLayer) list.reserve(list.size() + extra);
    for (auto& list : m.movingByLayer) list.reserve(list.size() + extra);
    m.triggers.reserve(m.triggers.size() + extra);
    // The step's kept lists, for a crowd of them: a fixture or two each in the trigger grid and
    // the casts, and a few touching or overlapping pairs each (circles packed in a crowd touch
    // three others on average). A busier step still grows them, once.
    const std::size_t fixtures = Impl::kFixturesPerBody * want, pairs = Impl::kPairsPerBody * want;
    m.gridBoxes.reserve(fixtures);
    m.gridMeta.reserve(fixtures);
    m.gridFixtures.reserve(fixtures);
    m.castHits.reserve(fixtures);
    m.smallItems.reserve(fixtures);
    m.seenBy.reserve(fixtures);
    m.gridTriggers.reserve(fixtures);
    m.narrowTriggers.reserve(fixtures);
    m.touches.reserve(pairs);
    m.touchOf.reserve(pairs);
    for (auto* v : {&m.touchOrder, &m.begunOrder, &m.mergeScratch, &m.sortScratch})
        v->reserve(pairs);
    for (auto* v : {&m.freeTouches, &m.endedTouches, &m.begunTouches}) v->reserve(pairs);
    m.touching.reserve(pairs);
    m.previous.reserve(pairs);
    m.exits.reserve(pairs);
    m.found.reserve(pairs);
    m.foundScratch.reserve(pairs);
}

BodyRecord* PhysicsWorld2D::Impl::createRecord(GameObject* obj, Rigidbody2D* rb, b2BodyType type) {
    std::unique_ptr<BodyRecord> rec;
    if (spareRecords.empty()) {
        rec = std::make_unique<BodyRecord>();
    } else {
        rec = std::move(spareRecords.back());
        spareRecords.pop_back();
        std::vector<Collider2D*> cols = std::move(rec->colliders);
        *rec = BodyRecord{};
        cols.clear();
        rec->colliders = std::move(cols);
    }
    const Transform& t = obj->transform();
    const Vec3 p = t.position();
    const float rot = t.rotation();
    b2BodyDef def;
    def.type = type;
    def.position = b2Vec2(p.x, p.y);
    def.angle = rot * kDeg2Rad;
    def.gravityScale = 0;
    def.userData.pointer = reinterpret_cast<std::uintptr_t>(rec.get());
    if (bodies.empty() && worldUsed) freshWorld();
    worldUsed = true;
    rec->body = world.CreateBody(&def);
    rec->object = obj;
    rec->rigidbody = rb;
    rec->tfPos = p.xy();
    rec->tfRot = rot;
    physics_detail::noteTransform(*rec, *obj);
    rec->bodyPos = rec->body->GetPosition();
    rec->bodyAngle = rec->body->GetAngle();
    rec->index = bodies.size();
    BodyRecord* raw = rec.get();
    bodies.push_back(std::move(rec));
    extentsValid = false;
    return raw;
}

void PhysicsWorld2D::Impl::destroyRecord(BodyRecord* rec) {
    world.DestroyBody(rec->body);
    const std::size_t i = rec->index;
    if (i + 1 != bodies.size()) {
        std::swap(bodies[i], bodies.back());
        bodies[i]->index = i;
    }
    bodies.back()->colliders.clear();
    bodies.back()->body = nullptr;
    spareRecords.push_back(std::move(bodies.back()));
    bodies.pop_back();
    extentsValid = false;
}

// The nearest enabled rigid body on the collider's object or up its parents; else a static body
// of the collider's own.
BodyRecord* PhysicsWorld2D::Impl::bodyFor(Collider2D* c) {
    for (GameObject* o = &c->gameObject(); o; o = o->parent()) {
        if (o->destroyPending()) continue;
        BodyRecord* rec = nullptr;
        o->forEachComponent<Rigidbody2D>([&](Rigidbody2D* rb) {
            if (!rb->isActiveAndEnabled()) return true;
            if (!rb->rec_) self->addRigidbody(rb);
            rec = static_cast<BodyRecord*>(rb->rec_);
            return rec == nullptr;
        });
        if (rec) return rec;
    }
    return createRecord(&c->gameObject(), nullptr, b2_staticBody);
}

ShapeFrame2D PhysicsWorld2D::Impl::frameOf(const Collider2D* c, const BodyRecord* rec) const {
    const Transform& t = c->gameObject().transform();
    const Vec3 s = t.lossyScale();
    if (&c->gameObject() == rec->object) return {{0, 0}, 0, {s.x, s.y}};
    const Vec2 rel = (t.position().xy() - rec->tfPos).rotated(-rec->tfRot);
    return {rel, t.rotation() - rec->tfRot, {s.x, s.y}};
}

void PhysicsWorld2D::Impl::attach(Collider2D* c, BodyRecord* rec) {
    physics_detail::setRecord(*c, rec);
    rec->colliders.push_back(c);
    rec->syncedLayer = -1;
    buildFixtures(c);
}

void PhysicsWorld2D::Impl::detach(Collider2D* c) {
    auto* rec = static_cast<BodyRecord*>(c->rec_);
    if (!rec) return;
    destroyFixtures(c);
    std::erase(rec->colliders, c);
    rec->syncedLayer = -1;
    physics_detail::setRecord(*c, nullptr);
    if (!rec->rigidbody) {
        destroyRecord(rec);
    } else {
        updateMass(rec);
    }
}

void PhysicsWorld2D::Impl::destroyFixtures(Collider2D* c) {
    auto* rec = static_cast<BodyRecord*>(c->rec_);
    unlistShapes(c);
    for (b2Fixture* f : c->fixtures_) rec->body->DestroyFixture(f);
    c->fixtures_.clear();
    if (c->triggerSlot_ != Collider2D::kNoSlot) unlistFrom(triggers, c, &Collider2D::triggerSlot_);
    extentsValid = false;
}

void PhysicsWorld2D::Impl::buildFixtures(Collider2D* c) {
    auto* rec = static_cast<BodyRecord*>(c->rec_);
    c->frame_ = frameOf(c, rec);
    c->appliedTrigger_ = c->isTrigger;
    c->appliedOffset_ = c->offset;
    c->appliedFriction_ = c->friction;
    c->appliedBounciness_ = c->bounciness;
    c->paramsApplied();
    pieces.clear();
    c->buildPieces(c->frame_, pieces);
    for (const ShapePiece2D& piece : pieces) {
        b2FixtureDef def;
        b2CircleShape circle;
        b2PolygonShape poly;
        if (piece.circle) {
            circle.m_p = toB2(piece.center);
            circle.m_radius = piece.radius;
            def.shape = &circle;
        } else {
            b2Vec2 pts[b2_maxPolygonVertices];
            const int n =
                static_cast<int>(std::min<std::size_t>(piece.points.size(), b2_maxPolygonVertices));
            for (int i = 0; i < n; ++i) pts[i] = toB2(piece.points[static_cast<std::size_t>(i)]);
            poly.Set(pts, n);
            def.shape = &poly;
        }
        def.density = 1;
        def.friction = c->friction;
        def.restitution = c->bounciness;
        def.isSensor = c->isTrigger;
        def.userData.pointer = reinterpret_cast<std::uintptr_t>(c);
        c->fixtures_.push_back(rec->body->CreateFixture(&def));
    }
    listShapes(c);
    if (c->isTrigger && !c->fixtures_.empty()) listIn(triggers, c, &Collider2D::triggerSlot_);
    updateMass(rec);
    extentsValid = false;
}

void PhysicsWorld2D::Impl::updateMass(BodyRecord* rec) {
    Rigidbody2D* rb = rec->rigidbody;
    if (!rb || rec->body->GetType() != b2_dynamicBody) return;
    rec->body->ResetMassData();
    b2MassData md;
    rec->body->GetMassData(&md);
    const float mass = rb->mass > 0 ? rb->mass.get() : 1e-4f;
    if (md.mass > 0) {
        md.I *= mass / md.mass;
    } else {
        // No solid area: treat it as a small disc so it still turns sensibly.
        md.center = b2Vec2(0, 0);
        md.I = 0.5f * mass * 0.25f;
    }
    md.mass = mass;
    rec->body->SetMassData(&md);
}

void PhysicsWorld2D::Impl::applyBodyParams(Rigidbody2D* rb) {
    auto* rec = static_cast<BodyRecord*>(rb->rec_);
    b2Body* b = rec->body;
    const b2BodyType type = toB2(rb->bodyType);
    if (b->GetType() != type) {
        // The lists rays use tell static fixtures from moving ones.
        for (Collider2D* c : rec->colliders) unlistShapes(c);
        b->SetType(type);
        for (Collider2D* c : rec->colliders) listShapes(c);
    }
    b->SetLinearDamping(std::max(0.0f, rb->linearDrag.get()));
    b->SetAngularDamping(std::max(0.0f, rb->angularDrag.get()));
    b->SetFixedRotation(rb->freezeRotation);
    rb->applied_ = rb->wanted();
    updateMass(rec);
}

// A collider leaves (or is re-identified): its pairs end, and each one already told as entered
// owes an exit.
void PhysicsWorld2D::Impl::purgePairs(Collider2D* c) {
    auto bodyObject = [](Collider2D* col) -> GameObject* {
        Rigidbody2D* rb = col->attachedRigidbody();
        return rb && &rb->gameObject() != &col->gameObject() ? &rb->gameObject() : nullptr;
    };
    for (ContactPair& p : touching) {
        if (p.dead || (p.a != c && p.b != c)) continue;
        p.dead = true;
        if (p.entered && !unloading)
            pending.push_back({Ref<Collider2D>(p.a), Ref<Collider2D>(p.b),
                               Ref<GameObject>(bodyObject(p.a)), Ref<GameObject>(bodyObject(p.b)),
                               p.trigger});
    }
}

// ------------------------------------------------------------------ the component side

void PhysicsWorld2D::addRigidbody(Rigidbody2D* rb) {
    if (rb->rec_) return;
    Impl& m = *impl_;
    rb->world_ = this;
    BodyRecord* rec = m.createRecord(&rb->gameObject(), rb, toB2(rb->bodyType));
    rb->rec_ = rec;
    rb->body_ = rec->body;
    m.applyBodyParams(rb);
    rec->body->SetLinearVelocity(toB2(rb->velocity_));
    rec->body->SetAngularVelocity(rb->angularVelocity_ * kDeg2Rad);
    // Colliders already in the world that now belong to this body move over (keeping their
    // contacts' identity).
    std::vector<GameObject*> stack;
    stack.swap(m.walkScratch);
    stack.clear();
    stack.push_back(&rb->gameObject());
    while (!stack.empty()) {
        GameObject* o = stack.back();
        stack.pop_back();
        o->forEachComponent<Collider2D>([&](Collider2D* c) {
            if (!c->registered_ || c->rec_ == rec) return true;
            BodyRecord* want = nullptr;
            for (GameObject* up = o; up && !want; up = up->parent())
                up->forEachComponent<Rigidbody2D>([&](Rigidbody2D* r) {
                    want = static_cast<BodyRecord*>(r->rec_);
                    return want == nullptr;
                });
            if (want != rec) return true;
            m.detach(c);
            m.attach(c, rec);
            return true;
        });
        for (GameObject* ch : o->children()) stack.push_back(ch);
    }
    m.walkScratch.swap(stack);
}

void PhysicsWorld2D::removeRigidbody(Rigidbody2D* rb, bool silent) {
    auto* rec = static_cast<BodyRecord*>(rb->rec_);
    if (!rec) return;
    Impl& m = *impl_;
    rb->velocity_ = fromB2(rec->body->GetLinearVelocity());
    rb->angularVelocity_ = rec->body->GetAngularVelocity() * kRad2Deg;
    rb->pendingMove_.reset();
    std::vector<Collider2D*> cols;
    cols.swap(m.collidersScratch);
    cols.assign(rec->colliders.begin(), rec->colliders.end());
    for (Collider2D* c : cols) m.destroyFixtures(c);
    rec->colliders.clear();
    rb->rec_ = nullptr;
    rb->body_ = nullptr;
    m.destroyRecord(rec);
    // The colliders go to the next body up, or leave if they are going too.
    for (Collider2D* c : cols) {
        physics_detail::setRecord(*c, nullptr);
        const bool stays = !silent && c->isActiveAndEnabled() && !c->gameObject().destroyPending();
        if (stays) {
            m.attach(c, m.bodyFor(c));
        } else {
            if (!silent)
                m.purgePairs(c);
            else
                m.forgetPairs(c);
            c->registered_ = false;
            c->id_ = 0;
        }
    }
    cols.clear();
    m.collidersScratch.swap(cols);
}

void PhysicsWorld2D::addCollider(Collider2D* c) {
    if (c->registered_) return;
    Impl& m = *impl_;
    c->world_ = this;
    c->id_ = ++m.nextColliderId;
    c->layer_ = c->gameObject().layer();
    // Finding the body may bring a rigid body into the world; it must not take this collider
    // before it is attached here.
    BodyRecord* rec = m.bodyFor(c);
    c->registered_ = true;
    m.attach(c, rec);
}

void PhysicsWorld2D::removeCollider(Collider2D* c, bool silent) {
    if (!c->registered_) return;
    Impl& m = *impl_;
    if (!silent) {
        m.purgePairs(c);
    } else {
        m.forgetPairs(c);
    }
    m.detach(c);
    c->registered_ = false;
    c->id_ = 0;
}

void PhysicsWorld2D::rebuildCollider(Collider2D* c) {
    if (!c->registered_ || !c->rec_) return;
    impl_->destroyFixtures(c);
    impl_->buildFixtures(c);
}

void PhysicsWorld2D::applyRigidbody(Rigidbody2D* rb) {
    if (rb->rec_) impl_->applyBodyParams(rb);
}

void PhysicsWorld2D::refilterAll() {
    for (auto& rec : impl_->bodies) {
        for (Collider2D* c : rec->colliders)
            for (b2Fixture* f : c->fixtures_) f->Refilter();
        physics_detail::touch(rec->body);
    }
}

void PhysicsWorld2D::flushExitsFor(const Collider2D* c) {
    if (!impl_->pending.empty()) impl_->flushPending(c);
}

void PhysicsWorld2D::sceneUnloading() {
    impl_->unloading = true;
    impl_->pending.clear();
}

// ------------------------------------------------------------------ the step

void PhysicsWorld2D::syncTransforms() {
    impl_->syncIn(0);
}

void PhysicsWorld2D::Impl::syncIn(float dt) {
    // No collider or body field written and no move asked anywhere since the last step: a body
    // whose transform and layer are as the last sync left them has nothing to compare, and its
    // colliders and rigid body are not even read.
    const bool fieldsQuiet = physics_detail::fieldWrites == syncedWrites;
    for (std::size_t i = 0; i < bodies.size(); ++i) {
        BodyRecord* rec = bodies[i].get();
        // Most bodies were last moved by the world itself or not at all: their transform is what
        // the last sync read or wrote, and need not be read again.
        GameObject* obj = rec->object;
        const bool unchanged = physics_detail::transformUnchanged(*rec, *obj);
        if (fieldsQuiet && unchanged && obj->layer() == rec->syncedLayer) continue;

        b2Body* body = rec->body;
        Rigidbody2D* rb = rec->rigidbody;
        if (rb && rb->wanted() != rb->applied_) applyBodyParams(rb);
        const Transform& t = obj->transform();
        if (!unchanged) {
            const Vec3 p = t.position();
            const float rot = t.rotation();
            const bool moved = p.x != rec->tfPos.x || p.y != rec->tfPos.y;
            const bool turned = rot != rec->tfRot;
            if (moved || turned) {
                body->SetTransform(moved ? b2Vec2(p.x, p.y) : body->GetPosition(),
                                   turned ? rot * kDeg2Rad : body->GetAngle());
                rec->tfPos = p.xy();
                rec->tfRot = rot;
                rec->bodyPos = body->GetPosition();
                rec->bodyAngle = body->GetAngle();
                extentsValid = false;
                if (body->GetType() == b2_staticBody) moveStaticShapes(*rec);
            }
            physics_detail::noteTransform(*rec, *obj);
        }

        bool allOwn = true;
        for (std::size_t k = 0; k < rec->colliders.size(); ++k) {
            Collider2D* c = rec->colliders[k];
            const GameObject& cobj = c->gameObject();
            allOwn = allOwn && &cobj == obj;
            const int layer = cobj.layer();
            if (layer != c->layer_) {
                const bool listed = c->layerSlot_ != Collider2D::kNoSlot;
                if (listed) unlistByLayer(c);
                c->layer_ = layer;
                if (listed) listByLayer(c);
                for (b2Fixture* f : c->fixtures_) f->Refilter();
                physics_detail::touch(body);
            }
            // A collider on the body's own object keeps its frame while the object's transform
            // is unchanged (the frame is then just the object's scale). The plain fields are
            // compared all at once, bit for bit: almost always none has changed.
            const bool frameKept = unchanged && &cobj == obj;
            const bool fieldsKept =
                c->isTrigger.holds(c->appliedTrigger_) & c->offset.holds(c->appliedOffset_) &
                c->friction.holds(c->appliedFriction_) &
                c->bounciness.holds(c->appliedBounciness_);
            if (!fieldsKept || c->paramsDiffer() ||
                (!frameKept && frameOf(c, rec) != c->frame_)) {
                destroyFixtures(c);
                buildFixtures(c);
            }
        }

        const int layer = obj->layer();
        rec->syncedLayer =
            allOwn && layer >= 0 && layer <= INT8_MAX ? static_cast<std::int8_t>(layer) : -1;

        if (rb && rb->pendingMove_ && dt > 0) {
            const b2Vec2 target = toB2(*rb->pendingMove_);
            rb->pendingMove_.reset();
            if (body->GetType() != b2_staticBody) {
                rec->savedVelocity = body->GetLinearVelocity();
                rec->restoreVelocity = true;
                body->SetLinearVelocity((1.0f / dt) * (target - body->GetPosition()));
            }
        }
        // The body's pose before the step stays the one noted (by the last sync out, or the
        // teleport above): nothing else in the world moves a body between steps.
    }
    // A move asked since is left for the next step's sync (dt 0 takes none): look again then.
    if (dt > 0) syncedWrites = physics_detail::fieldWrites;
}

void PhysicsWorld2D::Impl::syncOut() {
    for (std::size_t i = 0; i < bodies.size(); ++i) {
        BodyRecord* rec = bodies[i].get();
        b2Body* body = rec->body;
        if (body->GetType() == b2_staticBody) continue;
        if (rec->restoreVelocity) {
            body->SetLinearVelocity(rec->savedVelocity);
            rec->restoreVelocity = false;
        }
        const b2Vec2 bp = body->GetPosition();
        const float ba = body->GetAngle();
        const bool moved = bp.x != rec->bodyPos.x || bp.y != rec->bodyPos.y;
        const bool turned = ba != rec->bodyAngle;
        if (moved || turned) {
            GameObject* obj = rec->object;
            Transform& t = obj->transform();
            // Written here, so the next sync in need not read it back, unless code moved the
            // object in between.
            const bool known = physics_detail::transformUnchanged(*rec, *obj);
            if (!obj->parent()) {
                // A root's world pose is its local one: written and known without reading back.
                if (moved) {
                    t.setLocalPosition(Vec3{bp.x, bp.y, t.localPosition().z});
                    rec->tfPos = fromB2(bp);
                }
                if (turned) {
                    t.setLocalRotation(ba * kRad2Deg);
                    rec->tfRot = t.localRotation();
                }
            } else {
                if (moved) {
                    t.setPosition(Vec2{bp.x, bp.y});
                    rec->tfPos = t.position().xy();
                }
                if (turned) {
                    t.setRotation(ba * kRad2Deg);
                    rec->tfRot = t.rotation();
                }
            }
            if (known) physics_detail::noteTransform(*rec, *obj);
        }
        rec->bodyPos = bp;
        rec->bodyAngle = ba;
    }
    extentsValid = false;
}

void PhysicsWorld2D::Impl::mergeTouches() {
    // Only a slot that ended can have gone dead, and only new ones need merging in. A step sees
    // a few of each: they are found and moved one by one, not by copying the whole list.
    constexpr std::size_t kFew = 16;
    auto before = [](const Ordered& o, std::uint64_t k) { return o.key < k; };
    if (!endedTouches.empty()) {
        if (endedTouches.size() <= kFew) {
            for (const std::uint32_t slot : endedTouches) {
                const std::uint64_t key = touches[slot].found.key;
                auto it = std::lower_bound(touchOrder.begin(), touchOrder.end(), key, before);
                while (it != touchOrder.end() && it->key == key && it->slot != slot) ++it;
                if (it != touchOrder.end() && it->slot == slot) touchOrder.erase(it);
            }
        } else {
            std::erase_if(touchOrder, [this](const Ordered& o) { return !touches[o.slot].live; });
        }
        std::erase_if(begunTouches, [this](std::uint32_t t) { return !touches[t].live; });
    }
    if (!begunTouches.empty()) {
        begunOrder.clear();
        for (const std::uint32_t slot : begunTouches)
            begunOrder.push_back({touches[slot].found.key, slot});
        auto byKey = [](const Ordered& x, const Ordered& y) { return x.key < y.key; };
        stableSortKept(begunOrder, sortScratch, byKey);
        if (begunOrder.size() <= kFew) {
            // Each after the equal keys already there, as a merge would put it.
            for (const Ordered& o : begunOrder)
                touchOrder.insert(std::upper_bound(touchOrder.begin(), touchOrder.end(), o, byKey),
                                  o);
        } else {
            mergeScratch.resize(touchOrder.size() + begunOrder.size());
            std::merge(touchOrder.begin(), touchOrder.end(), begunOrder.begin(), begunOrder.end(),
                       mergeScratch.begin(), byKey);
            touchOrder.swap(mergeScratch);
        }
        begunTouches.clear();
    }
    freeTouches.insert(freeTouches.end(), endedTouches.begin(), endedTouches.end());
    endedTouches.clear();
}

void PhysicsWorld2D::Impl::collectContacts() {
    contactPhase = ++gContactPhases;
    mergeTouches();
    // Box2D's touching solid pairs (in key order) and our trigger overlaps (sorted here) together.
    found.clear();
    triggerOverlaps();
    sortByKey(found, foundScratch, nextColliderId);
    // Solid pairs and trigger overlaps, both in key order, read as one list against the previous
    // step's (also in key order).
    constexpr std::uint64_t kEnd = UINT64_MAX;
    const Touch* slots = touches.data();
    const Ordered* solid = touchOrder.data();
    const Ordered* const solidEnd = solid + touchOrder.size();
    const Found* over = found.data();
    const Found* const overEnd = over + found.size();
    auto solidKey = [&] { return solid != solidEnd ? solid->key : kEnd; };
    auto overKey = [&] { return over != overEnd ? over->key : kEnd; };

    previous.swap(touching);
    touching.clear();
    exits.clear();
    const ContactPair* const prev = previous.data();
    const std::size_t nPrev = previous.size();
    std::size_t i = 0;
    auto prevKey = [&] {
        while (i < nPrev && prev[i].dead) ++i;
        return i < nPrev ? prev[i].key : kEnd;
    };
    std::uint64_t sKey = solidKey(), oKey = overKey(), pKey = prevKey();
    for (;;) {
        const std::uint64_t key = std::min(sKey, oKey);
        if (pKey < key) {
            exits.push_back(static_cast<std::uint32_t>(i));
            ++i;
            pKey = prevKey();
            continue;
        }
        if (key == kEnd) break;
        const bool solidPair = sKey == key;
        bool entered = false;
        if (pKey == key) {
            if (prev[i].trigger != solidPair) {
                entered = prev[i].entered;
            } else {
                // The pair changed kind (a collider became a trigger or stopped being one): the
                // old contact ends, told just before the new one begins.
                exits.push_back(static_cast<std::uint32_t>(i));
            }
            ++i;
            pKey = prevKey();
        }
        ContactPair& p = touching.emplace_back();
        p.key = key;
        p.entered = entered;
        if (solidPair) {
            const Found& f = slots[solid->slot].found;
            p.a = f.x;
            p.b = f.y;
            p.touch = solid->slot;
        } else {
            p.a = over->x;
            p.b = over->y;
            p.trigger = true;
        }
        // Past the other fixture pairs of the same two colliders (the solid one counts).
        while (sKey == key) sKey = (++solid, solidKey());
        while (oKey == key) oKey = (++over, overKey());
    }
}

namespace {
// Whether two fixtures touch, by Box2D's own contact tests (so a trigger meets exactly what a
// solid collider of the same shape would touch).
bool shapesTouch(b2Fixture* fa, b2Fixture* fb) {
    const b2Transform& xa = fa->GetBody()->GetTransform();
    const b2Transform& xb = fb->GetBody()->GetTransform();
    const b2Shape* sa = fa->GetShape();
    const b2Shape* sb = fb->GetShape();
    b2Manifold m;
    const bool ca = sa->GetType() == b2Shape::e_circle, cb = sb->GetType() == b2Shape::e_circle;
    if (ca && cb) {
        // b2CollideCircles' test, without building its manifold.
        const auto* a = static_cast<const b2CircleShape*>(sa);
        const auto* b = static_cast<const b2CircleShape*>(sb);
        const b2Vec2 d = b2Mul(xb, b->m_p) - b2Mul(xa, a->m_p);
        const float r = a->m_radius + b->m_radius;
        return b2Dot(d, d) <= r * r;
    }
    if (!ca && cb) {
        b2CollidePolygonAndCircle(&m, static_cast<const b2PolygonShape*>(sa), xa,
                                  static_cast<const b2CircleShape*>(sb), xb);
    } else if (ca && !cb) {
        b2CollidePolygonAndCircle(&m, static_cast<const b2PolygonShape*>(sb), xb,
                                  static_cast<const b2CircleShape*>(sa), xa);
    } else {
        b2CollidePolygons(&m, static_cast<const b2PolygonShape*>(sa), xa,
                          static_cast<const b2PolygonShape*>(sb), xb);
    }
    return m.pointCount > 0;
}
}  // namespace

// Trigger overlaps are ours, not Box2D's sensor contacts: Box2D would make no contact for a
// kinematic bullet against a static wall, and its per-pair distance tests cost more than the
// rest of a crowded step.
//
// A trigger whose layer meets few colliders (a slowing area that only the character and enemy
// bullets can enter, however many zombies stand in it) tests those few directly, from the
// world's lists of colliders by layer. The others share a uniform grid of the fixtures they can
// meet; each looks at the fixtures in and round its cells. Either way every candidate goes
// through the same tests, so what is found does not depend on the way it was looked for.
void PhysicsWorld2D::Impl::triggerOverlaps() {
    if (triggers.empty()) return;
    // Which way each trigger looks, and which layers the grid must hold.
    constexpr std::size_t kFewCandidates = 48;
    std::uint32_t gridLayers = 0;
    bool gridOthers = false;  // colliders on a layer outside the matrix
    gridTriggers.clear();
    narrowTriggers.clear();
    for (Collider2D* c : triggers) {
        const std::uint32_t mask = physics_detail::touchMask(c->layer_);
        std::size_t n = byLayer[kOtherLayers].size();
        forEachLayer(mask, [&](std::size_t l) { n += byLayer[l].size(); });
        if (n <= kFewCandidates) {
            narrowTriggers.push_back(c);
        } else {
            gridTriggers.push_back(c);
            gridLayers |= mask;
            gridOthers = true;
        }
    }

    // A pair of triggers is reported once: by a narrow one when either is narrow (the one on the
    // body listed first when both are), else by the grid's look of the first listed. The first
    // listed goes first into the shape test, as it always has.
    auto test = [&](Collider2D * ca, b2Fixture * fa, const b2AABB& boxA, bool movingA,
                    Collider2D* cb, b2Fixture* fb) __attribute__((always_inline)) {
        if (!movingA && fb->GetBody()->GetType() == b2_staticBody) return;
        if (!b2TestOverlap(boxA, fb->GetAABB(0))) return;
        if (!physics_detail::layersTouch(ca->layer_, cb->layer_)) return;
        const bool bFirst =
            cb->appliedTrigger_ && static_cast<const BodyRecord*>(cb->rec_)->index <
                                       static_cast<const BodyRecord*>(ca->rec_)->index;
        if (!(bFirst ? shapesTouch(fb, fa) : shapesTouch(fa, fb))) return;
        found.push_back(makeFound(ca, cb, nullptr));
    };

    // Marked first, so that each trigger knows which others are narrow too.
    for (Collider2D* c : gridTriggers) c->narrow_ = false;
    for (Collider2D* c : narrowTriggers) c->narrow_ = true;
    for (Collider2D* c : narrowTriggers) {
        const auto* rec = static_cast<const BodyRecord*>(c->rec_);
        const bool moving = rec->body->GetType() != b2_staticBody;
        auto lookAt = [&](const std::vector<Collider2D*>& list) {
            for (Collider2D* o : list) {
                const auto* orec = static_cast<const BodyRecord*>(o->rec_);
                if (orec == rec) continue;
                if (o->appliedTrigger_ && o->narrow_ && orec->index < rec->index) continue;
                for (b2Fixture* f : c->fixtures_)
                    for (b2Fixture* g : o->fixtures_) test(c, f, f->GetAABB(0), moving, o, g);
            }
        };
        forEachLayer(physics_detail::touchMask(c->layer_),
                     [&](std::size_t l) { lookAt(byLayer[l]); });
        lookAt(byLayer[kOtherLayers]);
    }
    if (gridTriggers.empty()) return;

    gridBoxes.clear();
    gridMeta.clear();
    gridFixtures.clear();
    b2AABB all;
    all.lowerBound = all.upperBound = b2Vec2(0, 0);
    for (std::size_t i = 0; i < bodies.size(); ++i) {
        BodyRecord* rec = bodies[i].get();
        const bool moving = rec->body->GetType() != b2_staticBody;
        for (Collider2D* c : rec->colliders) {
            const bool gridTrigger = c->appliedTrigger_ && !c->narrow_;
            if (!gridTrigger && !physics_detail::inLayers(c->layer_, gridLayers, gridOthers))
                continue;
            for (b2Fixture* f : c->fixtures_) {
                const b2AABB& box = f->GetAABB(0);
                if (gridBoxes.empty()) {
                    all = box;
                } else {
                    all.Combine(box);
                }
                gridBoxes.push_back(box);
                gridMeta.push_back(
                    {static_cast<std::uint32_t>(i), c->appliedTrigger_, gridTrigger, moving});
                gridFixtures.push_back({f, c});
            }
        }
    }

    const float w = all.upperBound.x - all.lowerBound.x, h = all.upperBound.y - all.lowerBound.y;
    if (!std::isfinite(w) || !std::isfinite(h)) return;
    constexpr int kSide = 256;  // at most kSide + 1 cells a side
    const float cell = std::max({1.0f, w / kSide, h / kSide});
    const float inv = 1.0f / cell;
    const int nx = static_cast<int>(w * inv) + 1, ny = static_cast<int>(h * inv) + 1;
    auto cx = [&](float x) {
        return std::clamp(static_cast<int>((x - all.lowerBound.x) * inv), 0, nx - 1);
    };
    auto cy = [&](float y) {
        return std::clamp(static_cast<int>((y - all.lowerBound.y) * inv), 0, ny - 1);
    };
    const std::size_t n = gridBoxes.size();
    const std::size_t cells = static_cast<std::size_t>(nx) * static_cast<std::size_t>(ny);
    auto at = [nx](int x, int y) {
        return static_cast<std::size_t>(y) * static_cast<std::size_t>(nx) +
               static_cast<std::size_t>(x);
    };

    // Two grids: items no bigger than a cell sit in the one cell of their centre (so a pair of
    // them is always in neighbouring cells, each met once); bigger ones (walls, wide areas) are
    // listed in every cell they cover.
    auto small = [&](const b2AABB& b) {
        return b.upperBound.x - b.lowerBound.x <= cell && b.upperBound.y - b.lowerBound.y <= cell;
    };
    // The largest grid at once: the world's extent creeps up as things fly out, and each step
    // of it would otherwise grow these lists again. The wide items' list starts with a wide item
    // in every cell of it (a crowd's areas come and go, and cover more cells as it spreads).
    constexpr std::size_t kMostCells = std::size_t{kSide + 1} * (kSide + 1);
    for (auto* v : {&smallStart, &wideStart, &cellFill, &wideFill}) v->reserve(kMostCells + 1);
    wideItems.reserve(kMostCells);
    smallStart.assign(cells + 1, 0);
    wideStart.assign(cells + 1, 0);
    for (std::size_t i = 0; i < n; ++i) {
        const b2AABB& b = gridBoxes[i];
        if (small(b)) {
            const b2Vec2 c = b.GetCenter();
            ++smallStart[at(cx(c.x), cy(c.y)) + 1];
        } else {
            for (int y = cy(b.lowerBound.y); y <= cy(b.upperBound.y); ++y)
                for (int x = cx(b.lowerBound.x); x <= cx(b.upperBound.x); ++x)
                    ++wideStart[at(x, y) + 1];
        }
    }
    for (std::size_t k = 1; k <= cells; ++k) {
        smallStart[k] += smallStart[k - 1];
        wideStart[k] += wideStart[k - 1];
    }
    roomFor(smallItems, smallStart.back());
    roomFor(wideItems, wideStart.back());
    smallItems.resize(smallStart.back());
    wideItems.resize(wideStart.back());
    cellFill.assign(smallStart.begin(), smallStart.end() - 1);
    wideFill.assign(wideStart.begin(), wideStart.end() - 1);
    for (std::uint32_t i = 0; i < n; ++i) {
        const b2AABB& b = gridBoxes[i];
        if (small(b)) {
            const b2Vec2 c = b.GetCenter();
            smallItems[cellFill[at(cx(c.x), cy(c.y))]++] = i;
        } else {
            for (int y = cy(b.lowerBound.y); y <= cy(b.upperBound.y); ++y)
                for (int x = cx(b.lowerBound.x); x <= cx(b.upperBound.x); ++x)
                    wideItems[wideFill[at(x, y)]++] = i;
        }
    }

    roomFor(seenBy, n);
    seenBy.assign(n, UINT32_MAX);
    auto consider = [&](std::uint32_t i, const GridMeta& a, const b2AABB& abox, std::uint32_t j)
        __attribute__((always_inline)) {
        const GridMeta b = gridMeta[j];
        if (b.body == a.body) return;
        // That trigger's own look finds the pair: a narrow one always, one of the grid's when
        // it is listed first.
        if (b.trigger && (!b.looks || j < i)) return;
        if (!a.moving && !b.moving) return;  // static against static never meets
        if (!b2TestOverlap(abox, gridBoxes[j])) return;
        const GridFixture& fa = gridFixtures[i];
        const GridFixture& fb = gridFixtures[j];
        if (!physics_detail::layersTouch(fa.collider->layer_, fb.collider->layer_)) return;
        if (!shapesTouch(fa.fixture, fb.fixture)) return;
        found.push_back(makeFound(fa.collider, fb.collider, nullptr));
    };
    for (std::uint32_t i = 0; i < n; ++i) {
        const GridMeta a = gridMeta[i];
        if (!a.looks) continue;
        const b2AABB abox = gridBoxes[i];
        // Small items whose centre may lie within half a cell of this box.
        const int x0 = cx(abox.lowerBound.x - 0.5f * cell),
                  x1 = cx(abox.upperBound.x + 0.5f * cell);
        const int y0 = cy(abox.lowerBound.y - 0.5f * cell),
                  y1 = cy(abox.upperBound.y + 0.5f * cell);
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                const std::size_t c = at(x, y);
                for (std::uint32_t k = smallStart[c]; k < smallStart[c + 1]; ++k)
                    consider(i, a, abox, smallItems[k]);
            }
        for (int y = cy(abox.lowerBound.y); y <= cy(abox.upperBound.y); ++y)
            for (int x = cx(abox.lowerBound.x); x <= cx(abox.upperBound.x); ++x) {
                const std::size_t c = at(x, y);
                for (std::uint32_t k = wideStart[c]; k < wideStart[c + 1]; ++k) {
                    const std::uint32_t j = wideItems[k];
                    if (seenBy[j] == i) continue;  // met in an earlier cell
                    seenBy[j] = i;
                    consider(i, a, abox, j);
                }
            }
    }
}

void PhysicsWorld2D::Impl::flushPending(const Collider2D* only) {
    // Exits told here may make more (a hook deactivating something): keep going, within reason.
    if (exitBatches.size() <= exitDepth) exitBatches.emplace_back();
    std::vector<PendingExit>& batch = exitBatches[exitDepth];
    ++exitDepth;
    struct Leave {
        std::size_t& depth;
        ~Leave() { --depth; }
    } leave{exitDepth};
    for (int round = 0; round < 64 && !pending.empty(); ++round) {
        batch.clear();
        if (only) {
            for (auto it = pending.begin(); it != pending.end();) {
                if (it->a.get() == only || it->b.get() == only) {
                    batch.push_back(std::move(*it));
                    it = pending.erase(it);
                } else {
                    ++it;
                }
            }
            if (batch.empty()) return;
        } else {
            batch.swap(pending);
        }
        for (PendingExit& pe : batch) {
            Collider2D* a = pe.a.get();
            Collider2D* b = pe.b.get();
            if (!a || !b) continue;  // a side is gone for good: nothing to hand the other
            tell(Kind::Exit, pe.trigger, a, b, pe.aBody.get(), pe.bBody.get(), kNone);
        }
    }
    batch.clear();
}

namespace {
// One hook on one component; a template per hook so the telling loop holds no switch.
template <Kind K, bool Trigger>
void callHook(Component* comp, Collider2D& other, const Collision2D& col) {
    if constexpr (Trigger) {
        if constexpr (K == Kind::Enter) comp->onTriggerEnter2D(other);
        if constexpr (K == Kind::Stay) comp->onTriggerStay2D(other);
        if constexpr (K == Kind::Exit) comp->onTriggerExit2D(other);
    } else {
        if constexpr (K == Kind::Enter) comp->onCollisionEnter2D(col);
        if constexpr (K == Kind::Stay) comp->onCollisionStay2D(col);
        if constexpr (K == Kind::Exit) comp->onCollisionExit2D(col);
    }
}

template <Kind K, bool Trigger>
constexpr const char* hookName() {
    if constexpr (Trigger)
        return K == Kind::Enter  ? "onTriggerEnter2D"
               : K == Kind::Stay ? "onTriggerStay2D"
                                 : "onTriggerExit2D";
    return K == Kind::Enter  ? "onCollisionEnter2D"
           : K == Kind::Stay ? "onCollisionStay2D"
                             : "onCollisionExit2D";
}

template <Kind K, bool Trigger>
constexpr std::uint8_t hookBit() {
    if constexpr (Trigger)
        return K == Kind::Enter  ? Component::kHearTriggerEnter2D
               : K == Kind::Stay ? Component::kHearTriggerStay2D
                                 : Component::kHearTriggerExit2D;
    return K == Kind::Enter  ? Component::kHearCollisionEnter2D
           : K == Kind::Stay ? Component::kHearCollisionStay2D
                             : Component::kHearCollisionExit2D;
}

// Inlined all the way into tell(): a crowded step tells a thousand sides, most to a handful of
// components, so calls and register saves would cost as much as the telling. Only the object's
// hearers are walked: the physics components (their hooks are final and empty) and hooks left
// empty are not, which calls the same hooks as offering each one to every component.
// Heard: the caller has just asked the object whether it may hear the hook, and it may; the
// object is a live collider's own, so alive too (an object's components die with it).
template <Kind K, bool Trigger, bool Heard = false>
__attribute__((always_inline)) inline void tellObject(GameObject* obj, Collider2D* other,
                                                      const Collision2D& col) {
    if (!Heard && !obj->alive()) return;
    if (!obj->activeInHierarchy() || obj->destroyPending()) return;
    constexpr std::uint8_t bit = hookBit<K, Trigger>();
    if (!Heard && !obj->mayHearContact(bit)) return;
    GameObject::ContactTelling telling(*obj);
    // Size and items read again after each hook, which may add components.
    const std::vector<Component*>& hearers = obj->contactHearers();
    for (std::size_t i = 0; i < hearers.size(); ++i) {
        // A hook that put its own object away (or the other collider) ends the telling to it:
        // looked at before the next hearer, as most objects have only the one.
        if (i > 0 && (!obj->activeInHierarchy() || !other->alive())) break;
        Component* comp = hearers[i];
        if (!comp->mayHear(bit) || !comp->alive()) continue;
        // Engine::safeHook's guard, written in place so the common path makes no extra call.
        try {
            callHook<K, Trigger>(comp, *other, col);
        } catch (const std::exception& e) {
            logHookException(comp, hookName<K, Trigger>(), e.what());
        } catch (...) {
            logHookException(comp, hookName<K, Trigger>(), "unknown exception");
        }
    }
}
}  // namespace

template <Kind K, bool Trigger>
__attribute__((always_inline)) inline void PhysicsWorld2D::Impl::tellSide(
    Collider2D* self, Collider2D* other, GameObject* bodyObj, std::uint32_t pair, bool lowerSide) {
    if (!self->alive() || !other->alive()) return;
    GameObject* own = &self->gameObject();
    if (!bodyObj) bodyObj = self->bodyObject_;
    constexpr std::uint8_t bit = hookBit<K, Trigger>();
    const bool ownHears = own->mayHearContact(bit);
    if (!ownHears && !(bodyObj && bodyObj->mayHearContact(bit))) return;
    Collision2D col;
    if constexpr (!Trigger) {
        col.gameObject = other->bodyObject_ ? other->bodyObject_ : &other->gameObject();
        col.collider = other;
        col.otherCollider = self;
        col.rigidbody = other->rigidbody_;
        if (pair != kNone) {
            col.step_ = contactPhase;
            col.pair_ = pair;
            col.lowerSide_ = lowerSide;
        }
    }
    if (ownHears) tellObject<K, Trigger, true>(own, other, col);
    if (bodyObj) tellObject<K, Trigger>(bodyObj, other, col);
}

template <Kind K, bool Trigger>
__attribute__((always_inline)) inline void PhysicsWorld2D::Impl::tellBoth(
    Collider2D* a, Collider2D* b, GameObject* aBody, GameObject* bBody, std::uint32_t pair) {
    tellSide<K, Trigger>(a, b, aBody, pair, true);
    tellSide<K, Trigger>(b, a, bBody, pair, false);
}

void PhysicsWorld2D::Impl::tell(Kind kind, bool trigger, Collider2D* a, Collider2D* b,
                                GameObject* aBody, GameObject* bBody, std::uint32_t pair) {
    switch (kind) {
        case Kind::Enter:
            trigger ? tellBoth<Kind::Enter, true>(a, b, aBody, bBody, pair)
                    : tellBoth<Kind::Enter, false>(a, b, aBody, bBody, pair);
            break;
        case Kind::Stay:
            trigger ? tellBoth<Kind::Stay, true>(a, b, aBody, bBody, pair)
                    : tellBoth<Kind::Stay, false>(a, b, aBody, bBody, pair);
            break;
        case Kind::Exit:
            trigger ? tellBoth<Kind::Exit, true>(a, b, aBody, bBody, pair)
                    : tellBoth<Kind::Exit, false>(a, b, aBody, bBody, pair);
            break;
    }
}

void PhysicsWorld2D::Impl::deliver() {
    flushPending(nullptr);
    std::size_t x = 0;
    auto tellExitsBefore = [&](std::uint64_t key) {
        while (x < exits.size() && previous[exits[x]].key <= key) {
            const ContactPair p = previous[exits[x++]];
            tell(Kind::Exit, p.trigger, p.a, p.b, nullptr, nullptr, kNone);
            if (!pending.empty()) flushPending(nullptr);
        }
    };
    // Hooks only mark pairs dead: the list itself holds still while it is told.
    for (std::uint32_t j = 0; j < touching.size(); ++j) {
        if (x < exits.size()) tellExitsBefore(touching[j].key);
        ContactPair& p = touching[j];
        if (p.dead) continue;  // a side left the world earlier in this phase
        const bool entered = p.entered;
        p.entered = true;
        if (entered && !p.trigger) {
            // Most of a crowded step: solid pairs staying in touch, told without a dispatch.
            tellBoth<Kind::Stay, false>(p.a, p.b, nullptr, nullptr, j);
        } else {
            tell(entered ? Kind::Stay : Kind::Enter, p.trigger, p.a, p.b, nullptr, nullptr, j);
        }
        if (!pending.empty()) flushPending(nullptr);
    }
    tellExitsBefore(UINT64_MAX);
    exits.clear();
    previous.clear();
}

bool PhysicsWorld2D::Impl::touchFrame(std::uint32_t pair, Vec2& normal, Vec2& point) const {
    if (pair >= touching.size()) return false;
    const ContactPair& p = touching[pair];
    // A slot is let go when Box2D ends its contact (a side rebuilt, moved to another body or
    // gone), taken again only inside a step, and all are dropped with a world made fresh.
    if (p.dead || p.touch >= touches.size()) return false;
    const Touch& t = touches[p.touch];
    if (!t.live || t.found.key != p.key) return false;
    b2Vec2 nAB;  // from the contact's fixture A to B
    physics_detail::contactFrame(*t.found.contact->GetManifold(), *t.xfA, t.rA, *t.xfB, t.rB, nAB,
                                 point);
    normal = t.found.xIsFixtureB ? Vec2{-nAB.x, -nAB.y} : Vec2{nAB.x, nAB.y};
    return true;
}

bool Collision2D::frame(Vec2& normal, Vec2& point) const {
    const PhysicsWorld2D* w = PhysicsWorld2D::current();
    if (!step_ || !w || w->impl_->contactPhase != step_) return false;
    if (!w->impl_->touchFrame(pair_, normal, point)) return false;
    if (lowerSide_) normal = -normal;
    return true;
}

Vec2 Collision2D::normal() const {
    Vec2 n, p;
    return frame(n, p) ? n : Vec2{};
}

Vec2 Collision2D::point() const {
    Vec2 n, p;
    return frame(n, p) ? p : Vec2{};
}

void PhysicsWorld2D::fixedStep(float dt) {
    Impl& m = *impl_;
    m.unloading = false;
    m.syncIn(dt);
    m.world.Step(dt, velocityIterations, positionIterations);
    m.syncOut();
    m.collectContacts();
    m.deliver();
}

// ------------------------------------------------------------------ rays

const b2AABB& PhysicsWorld2D::Impl::worldExtents() {
    if (extentsValid) return extents;
    bool any = false;
    b2AABB box{};
    for (auto& rec : bodies)
        for (Collider2D* c : rec->colliders)
            for (b2Fixture* f : c->fixtures_) {
                const b2AABB& a = f->GetAABB(0);
                if (!any) {
                    box = a;
                    any = true;
                } else {
                    box.Combine(a);
                }
            }
    if (!any) box.lowerBound = box.upperBound = b2Vec2(0, 0);
    extents = box;
    extentsValid = true;
    return extents;
}

RaycastHit2D PhysicsWorld2D::raycast(Vec2 origin, Vec2 direction, float distance,
                                     std::uint32_t layerMask) {
    RaycastHit2D hit;
    const Vec2 dir = direction.normalized();
    if (dir == Vec2{} || !(distance > 0) || !std::isfinite(origin.x) || !std::isfinite(origin.y))
        return hit;
    // An unlimited ray only has to reach past everything there is.
    const b2AABB& box = impl_->worldExtents();
    float reach = 0;
    for (float x : {box.lowerBound.x, box.upperBound.x})
        for (float y : {box.lowerBound.y, box.upperBound.y})
            reach = std::max(reach, Vec2::distance(origin, {x, y}));
    const float length = std::min(distance, reach + 1.0f);

    // Straight on the trees rather than through b2World::RayCast, so that a fixture the mask
    // leaves out is passed over before its shape is tested (a ray across the horde meets dozens
    // of zombies it does not look for). A fixture passed over never shortens the ray, and the
    // nearest hit does not depend on the order fixtures are met in (of two at the very same
    // distance, the older collider), so every way of walking finds the same hit.
    struct Pick {
        std::uint32_t mask;
        RaycastHit2D* hit;
        float best = 2;
        // The ray's length from here on: Box2D's trees stop looking past a hit.
        float test(b2Fixture* f, const b2RayCastInput& input, int32 child) {
            Collider2D* c = colliderOf(f);
            if (!(mask & layerBit(c->layer_))) return input.maxFraction;
            if (f->IsSensor() && !Physics2D::queriesHitTriggers) return input.maxFraction;
            b2RayCastOutput out;
            if (!f->RayCast(&out, input, child)) return input.maxFraction;
            const float fraction = out.fraction;
            if (fraction < best || (fraction == best && c->id_ < hit->collider->id_)) {
                best = fraction;
                hit->collider = c;
                hit->point = fromB2((1.0f - fraction) * input.p1 + fraction * input.p2);
                hit->normal = fromB2(out.normal);
            }
            return fraction;
        }
    } pick{layerMask, &hit};
    b2RayCastInput input;
    input.p1 = toB2(origin);
    input.p2 = toB2(origin + dir * length);
    input.maxFraction = 1;
    Impl& m = *impl_;
    if (m.movingIn(layerMask) <= Impl::kFewMoving) {
        struct Walls {
            const b2DynamicTree* tree;
            Pick* pick;
            float RayCastCallback(const b2RayCastInput& in, int32 proxyId) {
                return pick->test(static_cast<b2Fixture*>(tree->GetUserData(proxyId)), in, 0);
            }
        } walls{&m.staticTree, &pick};
        m.staticTree.RayCast(&walls, input);
        m.forEachMovingFixture(layerMask, [&](b2Fixture* f) {
            b2RayCastInput in = input;
            in.maxFraction = std::min(1.0f, pick.best);
            pick.test(f, in, 0);
        });
    } else {
        struct All {
            const b2BroadPhase* broadPhase;
            Pick* pick;
            float RayCastCallback(const b2RayCastInput& in, int32 proxyId) {
                const auto* proxy =
                    static_cast<const b2FixtureProxy*>(broadPhase->GetUserData(proxyId));
                return pick->test(proxy->fixture, in, proxy->childIndex);
            }
        } all{&m.world.GetContactManager().m_broadPhase, &pick};
        all.broadPhase->RayCast(&all, input);
    }
    if (hit.collider) hit.distance = pick.best * length;
    return hit;
}

// A shape cast per solid fixture in the swept box: for the moves by position (the character, the
// shots) and the zombies' looks along their way.
RaycastHit2D PhysicsWorld2D::circleCast(Vec2 origin, float radius, Vec2 direction, float distance,
                                        std::uint32_t layerMask) {
    RaycastHit2D hit;
    const Vec2 dir = direction.normalized();
    if (dir == Vec2{} || !(distance > 0) || !(radius > 0) || !std::isfinite(distance) ||
        !std::isfinite(origin.x) || !std::isfinite(origin.y))
        return hit;
    const Vec2 end = origin + dir * distance;
    b2AABB box;
    box.lowerBound = b2Vec2(std::min(origin.x, end.x) - radius, std::min(origin.y, end.y) - radius);
    box.upperBound = b2Vec2(std::max(origin.x, end.x) + radius, std::max(origin.y, end.y) + radius);
    // Kept between calls: a cast in every frame allocates nothing once warm. The candidates come
    // from the walls' tree and the few moving colliders of the mask's layers when that is all the
    // mask can meet, else from Box2D's tree of everything; the nearest is the same either way.
    Impl& m = *impl_;
    std::vector<b2Fixture*>& found = m.castHits;
    found.clear();
    if (m.movingIn(layerMask) <= Impl::kFewMoving) {
        struct Walls {
            const b2DynamicTree* tree;
            std::vector<b2Fixture*>* found;
            bool QueryCallback(int32 proxyId) {
                found->push_back(static_cast<b2Fixture*>(tree->GetUserData(proxyId)));
                return true;
            }
        } walls{&m.staticTree, &found};
        m.staticTree.Query(&walls, box);
        m.forEachMovingFixture(layerMask, [&](b2Fixture* f) {
            if (b2TestOverlap(box, f->GetAABB(0))) found.push_back(f);
        });
    } else {
        struct Query : b2QueryCallback {
            std::vector<b2Fixture*>* found;
            bool ReportFixture(b2Fixture* f) override {
                found->push_back(f);
                return true;
            }
        } q;
        q.found = &found;
        m.world.QueryAABB(&q, box);
    }

    b2CircleShape circle;
    circle.m_radius = radius;
    b2ShapeCastInput in;
    in.proxyB.Set(&circle, 0);
    in.transformB.Set(toB2(origin), 0);
    in.translationB = toB2(dir * distance);
    float best = 2;
    for (b2Fixture* f : found) {
        if (f->IsSensor()) continue;
        Collider2D* c = colliderOf(f);
        if (!(layerMask & layerBit(c->layer_))) continue;
        for (int32 child = 0; child < f->GetShape()->GetChildCount(); ++child) {
            in.proxyA.Set(f->GetShape(), child);
            in.transformA = f->GetBody()->GetTransform();
            b2ShapeCastOutput out;
            if (b2ShapeCast(&out, &in) &&
                (out.lambda < best || (out.lambda == best && c->id_ < hit.collider->id_))) {
                best = out.lambda;
                hit.collider = c;
                hit.point = fromB2(out.point);
                hit.normal = fromB2(out.normal);
            }
        }
    }
    if (hit.collider) hit.distance = best * distance;
    return hit;
}

}  // namespace lapida
