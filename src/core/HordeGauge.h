#pragma once
// How full the horde is, for whoever only needs to read it (the horde's sound grows with it):
// the run's pool answers, and readers need not know the pool.
namespace lapida {

class HordeGauge {
public:
    /// Enemies in play now.
    virtual float hordeSize() const = 0;
    /// Enemies the run can hold at once.
    virtual float hordeCapacity() const = 0;

protected:
    ~HordeGauge() = default;
};

}  // namespace lapida
