"""Particle definitions in the usual particle plist format, with their textures.

Emitters are written in points (positions, sizes, speeds); textures are 32 pixels at 1x and 64 at
2x. Blend factors are GL enums: 770 SRC_ALPHA, 1 ONE (additive glow), 771 ONE_MINUS_SRC_ALPHA.
"""
import math

import cairo

import pngio
from plist import dumps
from style import star, heart, rounded

ADD = (770, 1)
NORMAL = (770, 771)


def _emitter(**kw):
    d = {
        "maxParticles": 50, "angle": 90.0, "angleVariance": 0.0, "duration": -1.0,
        "blendFuncSource": ADD[0], "blendFuncDestination": ADD[1],
        "startColorRed": 1.0, "startColorGreen": 1.0, "startColorBlue": 1.0, "startColorAlpha": 1.0,
        "startColorVarianceRed": 0.0, "startColorVarianceGreen": 0.0,
        "startColorVarianceBlue": 0.0, "startColorVarianceAlpha": 0.0,
        "finishColorRed": 1.0, "finishColorGreen": 1.0, "finishColorBlue": 1.0,
        "finishColorAlpha": 0.0, "finishColorVarianceRed": 0.0, "finishColorVarianceGreen": 0.0,
        "finishColorVarianceBlue": 0.0, "finishColorVarianceAlpha": 0.0,
        "startParticleSize": 20.0, "startParticleSizeVariance": 0.0,
        "finishParticleSize": 20.0, "finishParticleSizeVariance": 0.0,
        "sourcePositionx": 0.0, "sourcePositiony": 0.0,
        "sourcePositionVariancex": 0.0, "sourcePositionVariancey": 0.0,
        "rotationStart": 0.0, "rotationStartVariance": 0.0,
        "rotationEnd": 0.0, "rotationEndVariance": 0.0,
        "emitterType": 0, "gravityx": 0.0, "gravityy": 0.0, "speed": 0.0, "speedVariance": 0.0,
        "radialAcceleration": 0.0, "radialAccelVariance": 0.0,
        "tangentialAcceleration": 0.0, "tangentialAccelVariance": 0.0, "rotationIsDir": False,
        "maxRadius": 0.0, "maxRadiusVariance": 0.0, "minRadius": 0.0, "minRadiusVariance": 0.0,
        "rotatePerSecond": 0.0, "rotatePerSecondVariance": 0.0,
        "particleLifespan": 1.0, "particleLifespanVariance": 0.0,
    }
    for k, v in kw.items():
        if k in ("start", "finish", "startvar", "finishvar"):
            key = {"start": "startColor", "finish": "finishColor", "startvar": "startColorVariance",
                   "finishvar": "finishColorVariance"}[k]
            for c, x in zip(("Red", "Green", "Blue", "Alpha"), v):
                d[key + c] = float(x)
        elif k == "blend":
            d["blendFuncSource"], d["blendFuncDestination"] = v
        else:
            d[k] = float(v) if isinstance(v, int) and not isinstance(v, bool) and k not in (
                "maxParticles", "emitterType", "blendFuncSource", "blendFuncDestination") else v
    d["emissionRate"] = float(d["maxParticles"]) / max(0.01, d["particleLifespan"])
    return d


EMITTERS = {
    # a soft halo round a chained coin; the stage sets start/end size to the coin's width
    "glow": dict(maxParticles=8, particleLifespan=0.5, particleLifespanVariance=0.15,
                 start=(1.0, 0.9, 0.5, 0.8), finish=(1.0, 0.6, 0.9, 0.0),
                 startParticleSize=40, finishParticleSize=44, angleVariance=360, speed=2),
    "ring": dict(maxParticles=80, duration=0.12, particleLifespan=0.7, particleLifespanVariance=0.25,
                 angleVariance=360, speed=260, speedVariance=30, start=(1.0, 0.85, 0.4, 1.0),
                 finish=(1.0, 0.3, 0.6, 0.0), startParticleSize=34, startParticleSizeVariance=8,
                 finishParticleSize=6, radialAcceleration=-200),
    "confetti": dict(maxParticles=120, particleLifespan=5.0, particleLifespanVariance=1.0,
                     angle=270, angleVariance=15, speed=70, speedVariance=25, gravityy=-20,
                     sourcePositionVariancex=170, start=(1.0, 0.6, 0.8, 1.0),
                     startvar=(0.5, 0.5, 0.5, 0.0), finish=(1.0, 0.8, 0.9, 0.9),
                     finishvar=(0.5, 0.5, 0.5, 0.0), startParticleSize=12,
                     startParticleSizeVariance=4, finishParticleSize=10, rotationStartVariance=180,
                     rotationEnd=360, rotationEndVariance=360, blend=NORMAL),
    "stars": dict(maxParticles=40, particleLifespan=4.0, particleLifespanVariance=1.0, angle=90,
                  angleVariance=10, speed=120, speedVariance=40, start=(1.0, 0.95, 0.6, 1.0),
                  startvar=(0.0, 0.1, 0.4, 0.0), finish=(1.0, 0.6, 0.9, 0.0),
                  startParticleSize=18, startParticleSizeVariance=8, finishParticleSize=10,
                  rotationStartVariance=90, rotationEnd=180, rotationEndVariance=90),
    "popcorn": dict(maxParticles=30, duration=0.4, particleLifespan=1.6, particleLifespanVariance=0.3,
                    angle=90, angleVariance=35, speed=380, speedVariance=80, gravityy=-500,
                    start=(1.0, 0.98, 0.85, 1.0), finish=(1.0, 0.9, 0.6, 0.0),
                    startParticleSize=22, startParticleSizeVariance=6, finishParticleSize=18,
                    rotationStartVariance=180, rotationEnd=270, rotationEndVariance=180,
                    blend=NORMAL),
    "trail": dict(maxParticles=40, particleLifespan=0.45, particleLifespanVariance=0.1,
                  angleVariance=360, speed=12, start=(1.0, 0.9, 0.4, 1.0),
                  finish=(1.0, 0.5, 0.2, 0.0), startParticleSize=26, finishParticleSize=6),
    "trail_pink": dict(maxParticles=40, particleLifespan=0.5, particleLifespanVariance=0.1,
                       angleVariance=360, speed=15, start=(1.0, 0.5, 0.85, 1.0),
                       finish=(0.7, 0.4, 1.0, 0.0), startParticleSize=22, finishParticleSize=4,
                       rotationEnd=360),
}

_BG = dict(duration=2.5, particleLifespan=1.6, particleLifespanVariance=0.4,
           sourcePositionVariancex=120, sourcePositionVariancey=140, angleVariance=360, speed=20)
EMITTERS.update({
    "bg_burst": dict(_BG, maxParticles=60, start=(1.0, 0.6, 0.2, 0.8), finish=(1.0, 0.2, 0.4, 0.0),
                     startParticleSize=60, startParticleSizeVariance=20, finishParticleSize=20),
    "bg_clock": dict(_BG, maxParticles=50, start=(0.6, 0.9, 1.0, 0.9), finish=(0.3, 0.6, 1.0, 0.0),
                     startParticleSize=24, startParticleSizeVariance=8, finishParticleSize=8,
                     rotationEnd=360),
    "bg_score": dict(_BG, maxParticles=60, angle=90, angleVariance=20, speed=80,
                     start=(1.0, 0.9, 0.3, 1.0), finish=(1.0, 0.5, 0.1, 0.0),
                     startParticleSize=22, finishParticleSize=10),
    "bg_pop": dict(_BG, maxParticles=40, angle=90, angleVariance=60, speed=60, gravityy=-40,
                   start=(1.0, 1.0, 0.9, 1.0), finish=(1.0, 0.9, 0.7, 0.0), startParticleSize=22,
                   finishParticleSize=18, rotationEndVariance=360, blend=NORMAL),
    "bg_feather": dict(_BG, maxParticles=40, angle=270, angleVariance=30, speed=40,
                       start=(1.0, 1.0, 1.0, 0.9), finish=(0.8, 0.9, 1.0, 0.0),
                       startParticleSize=20, finishParticleSize=16, rotationStartVariance=180,
                       rotationEndVariance=360, blend=NORMAL),
    "bg_sticks": dict(_BG, maxParticles=40, angle=0, angleVariance=10, speed=160,
                      start=(1.0, 1.0, 1.0, 1.0), finish=(1.0, 1.0, 1.0, 0.0),
                      startParticleSize=30, finishParticleSize=30, rotationStartVariance=20,
                      blend=NORMAL),
    "bg_notes": dict(_BG, maxParticles=40, angle=90, angleVariance=25, speed=50,
                     start=(1.0, 0.5, 0.8, 1.0), startvar=(0.0, 0.3, 0.2, 0.0),
                     finish=(0.6, 0.4, 1.0, 0.0), startParticleSize=22, finishParticleSize=18,
                     rotationStartVariance=20, rotationEndVariance=40, blend=NORMAL),
})


def _texture(kind, px):
    surf = cairo.ImageSurface(cairo.FORMAT_ARGB32, px, px)
    ctx = cairo.Context(surf)
    ctx.scale(px / 32, px / 32)
    c = 16
    if kind == "particle_glow":
        g = cairo.RadialGradient(c, c, 0, c, c, 16)
        g.add_color_stop_rgba(0, 1, 1, 1, 1)
        g.add_color_stop_rgba(0.35, 1, 1, 1, 0.55)
        g.add_color_stop_rgba(1, 1, 1, 1, 0)
        ctx.set_source(g)
        ctx.paint()
    elif kind == "particle_ring":
        g = cairo.RadialGradient(c, c, 4, c, c, 16)
        g.add_color_stop_rgba(0, 1, 1, 1, 0)
        g.add_color_stop_rgba(0.6, 1, 1, 1, 1)
        g.add_color_stop_rgba(1, 1, 1, 1, 0)
        ctx.set_source(g)
        ctx.paint()
    elif kind == "particle_confetti":
        rounded(ctx, 6, 10, 20, 12, 2)
        ctx.set_source_rgb(1, 1, 1)
        ctx.fill()
    elif kind == "particle_star":
        g = cairo.RadialGradient(c, c, 0, c, c, 16)
        g.add_color_stop_rgba(0, 1, 1, 1, 0.6)
        g.add_color_stop_rgba(1, 1, 1, 1, 0)
        ctx.set_source(g)
        ctx.paint()
        star(ctx, c, c + 1, 14, 6)
        ctx.set_source_rgb(1, 1, 1)
        ctx.fill()
    elif kind == "particle_popcorn":
        for dx, dy, r in ((-5, -3, 7), (5, -4, 7), (0, 4, 8), (-6, 5, 5.5), (6, 5, 5.5)):
            ctx.arc(c + dx, c + dy, r, 0, 2 * math.pi)
            ctx.set_source_rgb(0.98, 0.9, 0.7)
            ctx.fill()
        for dx, dy, r in ((-5, -4, 5.5), (5, -5, 5.5), (0, 3, 6.5)):
            ctx.arc(c + dx, c + dy, r, 0, 2 * math.pi)
            ctx.set_source_rgb(1, 1, 0.97)
            ctx.fill()
    elif kind == "particle_feather":
        ctx.save()
        ctx.translate(c, c)
        ctx.rotate(0.6)
        ctx.scale(1, 0.38)
        ctx.arc(0, 0, 14, 0, 2 * math.pi)
        ctx.restore()
        ctx.set_source_rgb(1, 1, 1)
        ctx.fill()
    elif kind == "particle_stick":
        rounded(ctx, 1, 13, 30, 6, 3)
        ctx.set_source_rgb(0.85, 0.6, 0.3)
        ctx.fill()
        rounded(ctx, 8, 12, 23, 8, 4)
        ctx.set_source_rgb(0.45, 0.22, 0.12)
        ctx.fill()
    elif kind == "particle_note":
        ctx.arc(11, 24, 5, 0, 2 * math.pi)
        ctx.arc(25, 21, 5, 0, 2 * math.pi)
        ctx.set_source_rgb(1, 1, 1)
        ctx.fill()
        ctx.rectangle(14, 6, 2.5, 18)
        ctx.rectangle(28, 3, 2.5, 18)
        ctx.fill()
        ctx.move_to(14, 6)
        ctx.line_to(30.5, 3)
        ctx.line_to(30.5, 8)
        ctx.line_to(14, 11)
        ctx.close_path()
        ctx.fill()
    return pngio.encode(pngio.from_cairo(surf))


def build_job(job):
    spec, scale = job
    d = dict(EMITTERS[spec["kind"]])
    d = _emitter(**d)
    d["textureFileName"] = spec["texture"] + ".png"
    out = [(f"particles/{spec['name']}.plist", dumps(dict(sorted(d.items()))))]
    out.append((f"particles/{spec['texture']}.png", _texture(spec["texture"], 32 * scale)))
    return out
