// Eases: reshape the progress of an inner interval action.
//
//   EaseIn(rate)        t^rate
//   EaseOut(rate)       t^(1/rate)
//   EaseInOut(rate)     t^rate up to the middle, mirrored after it
//   EaseElasticOut(p)   overshoots and settles like a spring with period p (default 0.3)
//   EaseElasticIn(p)    the same, backwards in time
#pragma once

#include "kivo/action/Action.h"

namespace kivo {

class ActionEase : public ActionInterval {
public:
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;
    ActionInterval* getInnerAction() const { return _inner; }
    // The eased progress for raw progress t.
    virtual float ease(float t) const = 0;

protected:
    bool initWithAction(ActionInterval* action);

    RefPtr<ActionInterval> _inner;
};

class EaseRateAction : public ActionEase {
public:
    float getRate() const { return _rate; }
    void setRate(float rate) { _rate = rate; }

protected:
    float _rate = 2;
};

class EaseIn : public EaseRateAction {
public:
    static RefPtr<EaseIn> create(ActionInterval* action, float rate);
    RefPtr<Action> clone() const override;
    RefPtr<Action> reverse() const override;
    float ease(float t) const override;
};

class EaseOut : public EaseRateAction {
public:
    static RefPtr<EaseOut> create(ActionInterval* action, float rate);
    RefPtr<Action> clone() const override;
    RefPtr<Action> reverse() const override;
    float ease(float t) const override;
};

class EaseInOut : public EaseRateAction {
public:
    static RefPtr<EaseInOut> create(ActionInterval* action, float rate);
    RefPtr<Action> clone() const override;
    RefPtr<Action> reverse() const override;
    float ease(float t) const override;
};

class EaseElastic : public ActionEase {
public:
    float getPeriod() const { return _period; }
    void setPeriod(float period) { _period = period; }

protected:
    float _period = 0.3f;
};

class EaseElasticIn : public EaseElastic {
public:
    static RefPtr<EaseElasticIn> create(ActionInterval* action, float period = 0.3f);
    RefPtr<Action> clone() const override;
    RefPtr<Action> reverse() const override;
    float ease(float t) const override;
};

class EaseElasticOut : public EaseElastic {
public:
    static RefPtr<EaseElasticOut> create(ActionInterval* action, float period = 0.3f);
    RefPtr<Action> clone() const override;
    RefPtr<Action> reverse() const override;
    float ease(float t) const override;
};

}  // namespace kivo
