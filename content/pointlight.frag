// One point light on a normal-mapped sprite (the coins and the basket on the stage).
//
// Contract with the code that sets the uniforms (the lit sprite's prepareForRender):
//
//   u_lightColor, u_ambientColor  rgb in 0..1 (bytes / 255)
//   u_brightness                  multiplies the light's share (1.0 = plain)
//   u_cutoffRadius                points; no light at or beyond this distance (at least 1)
//   u_halfRadius                  0.01..0.99; the share of the cutoff radius at which the light
//                                 has fallen to half
//   u_contentSize                 the sprite's content size in points (its untrimmed size)
//   u_lightPos                    x, y in the sprite's own node space (points, origin at its
//                                 lower left, y up); z = height of the light over the sprite
//   u_normals                     the normal map: one picture for the whole untrimmed sprite,
//                                 unrotated, rows top-down like any texture; rgb = n * 0.5 + 0.5
//                                 with x to the right, y up and z out of the screen
//   u_spritePosInSheet            origin (top-left corner) of the frame's rectangle in the
//                                 texture, divided by the texture's size; (0, 0) for a picture
//                                 that is a texture of its own
//   u_spriteSizeRelToSheet        the frame's untrimmed size divided by the texture's size,
//                                 measured along the texture's axes (for a rotated frame the
//                                 width and height swap: (height / texture width,
//                                 width / texture height)); (1, 1) for a texture of its own
//   u_spriteRotated               1 when the frame is stored turned 90 degrees clockwise
//   u_spriteOffset                the frame's offset plus half of (untrimmed size - rectangle
//                                 size), in points: where the drawn rectangle's lower-left corner
//                                 lies inside the untrimmed sprite, y up; (0, 0) when untrimmed
//
// Lit frames are packed untrimmed, so the share computed below runs exactly 0..1 across the
// picture and matches the normal map texel for texel.
#ifdef GL_ES
precision mediump float;
#endif

varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
uniform sampler2D u_texture;

uniform vec3 u_lightColor;
uniform vec3 u_ambientColor;
uniform float u_brightness;
uniform float u_cutoffRadius;
uniform float u_halfRadius;
uniform vec2 u_contentSize;
uniform vec3 u_lightPos;
uniform sampler2D u_normals;
uniform vec2 u_spritePosInSheet;
uniform vec2 u_spriteSizeRelToSheet;
uniform int u_spriteRotated;
uniform vec2 u_spriteOffset;

void main()
{
    vec4 color = texture2D(u_texture, v_texCoord);

    // share of the sprite's size from its top-left corner (x right, y down), in the sprite's
    // own orientation
    vec2 share = (v_texCoord - u_spritePosInSheet) / u_spriteSizeRelToSheet;
    if (u_spriteRotated == 1) {
        share = vec2(share.y, 1.0 - share.x);
    }

    vec3 normal = normalize(texture2D(u_normals, share).rgb * 2.0 - 1.0);

    // this fragment in node points, y up
    vec2 position = u_spriteOffset + vec2(share.x, 1.0 - share.y) * u_contentSize;
    vec3 toLight = vec3(u_lightPos.xy - position, u_lightPos.z);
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
