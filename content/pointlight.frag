// One point light on a normal-mapped sprite (the coins and the basket on the stage).
//
// Lit sprites that share a light and a normal map are drawn in one batch, so everything that
// differs from sprite to sprite arrives per vertex, interpolated across the picture:
//
//   v_extra.xy   where this fragment lies in the normal map: the untrimmed sprite, in its own
//                orientation, x to the right and y down, 0..1 (a frame's place and turn in its
//                sheet never matter here)
//   v_extra.zw   from this fragment to the light, in the sprite's own points (x right, y up):
//                the light's place seen through the sprite's world-to-node transform, less the
//                fragment's, so a turned or scaled sprite is lit from where the light really is
//
// and the uniforms are the light's own (set by LightEffect):
//
//   u_lightColor, u_ambientColor  rgb in 0..1 (bytes / 255)
//   u_brightness                  multiplies the light's share (1.0 = plain)
//   u_cutoffRadius                points; no light at or beyond this distance (at least 1)
//   u_halfRadius                  0.01..0.99; the share of the cutoff radius at which the light
//                                 has fallen to half
//   u_lightHeight                 points; the light's height over the picture plane
//   u_normals                     the normal map: one picture for the whole untrimmed sprite,
//                                 unrotated, rows top-down like any texture; rgb = n * 0.5 + 0.5
//                                 with x to the right, y up and z out of the screen
#ifdef GL_ES
precision mediump float;
#endif

varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
varying vec4 v_extra;
uniform sampler2D u_texture;

uniform vec3 u_lightColor;
uniform vec3 u_ambientColor;
uniform float u_brightness;
uniform float u_cutoffRadius;
uniform float u_halfRadius;
uniform float u_lightHeight;
uniform sampler2D u_normals;

void main()
{
    vec4 color = texture2D(u_texture, v_texCoord);
    vec3 normal = normalize(texture2D(u_normals, v_extra.xy).rgb * 2.0 - 1.0);

    vec3 toLight = vec3(v_extra.zw, u_lightHeight);
    float dist = length(toLight);

    // falloff: 1 at the light, 0.5 at half radius x cutoff, 0 at the cutoff, smooth in between
    float x = clamp(dist / max(u_cutoffRadius, 1.0), 0.0, 1.0);
    float halfShare = clamp(u_halfRadius, 0.01, 0.99);
    float falloff = x < halfShare ? 1.0 - 0.5 * (x / halfShare)
                             : 0.5 * (1.0 - (x - halfShare) / (1.0 - halfShare));
    falloff = smoothstep(0.0, 1.0, falloff);

    float diffuse = max(dot(normal, toLight / max(dist, 0.0001)), 0.0);
    vec3 light = u_ambientColor + u_lightColor * (diffuse * falloff * u_brightness);

    // the texture is premultiplied, so lighting its rgb keeps it premultiplied
    gl_FragColor = vec4(color.rgb * light, color.a) * v_fragmentColor;
}
