// CRT scanlines: each line of the machine's picture is drawn as a beam, brightest along
// its middle and darker towards the gap before the next line. The gaps fade out when the
// picture is shown at less than twice its height, where they would only beat with the
// screen's own pixels. Horizontally each pixel stays sharp, with a soft edge one screen
// pixel wide.
#ifdef GL_ES
precision mediump float;
#endif

varying vec2 texel; // position in the picture, in its own pixels

#ifdef VERTEX
attribute vec2 VertexCoord;
attribute vec2 TexCoord;
uniform mat4 MVPMatrix;
uniform vec2 TextureSize;

void main()
{
    gl_Position = MVPMatrix * vec4(VertexCoord, 0.0, 1.0);
    texel = TexCoord * TextureSize;
}
#endif

#ifdef FRAGMENT
uniform sampler2D Texture;
uniform vec2 TextureSize;
uniform vec2 OutputSize;
uniform bool grayscale;

// How dark the gap between two lines gets, as a share of the line's brightness.
const float gapDarkness = 0.6;

void main()
{
    vec2 scale = OutputSize / TextureSize;
    float column = floor(texel.x) + 0.5 + clamp((fract(texel.x) - 0.5) * scale.x, -0.5, 0.5);
    float row = floor(texel.y) + 0.5;
    vec4 color = texture2D(Texture, vec2(column, row) / TextureSize);

    // 0 along the middle of the line, 1 at its edges.
    float distance = abs(fract(texel.y) - 0.5) * 2.0;
    float strength = clamp(scale.y - 1.0, 0.0, 1.0) * gapDarkness;
    float beam = 1.0 - strength * distance * distance;
    color.rgb *= beam;

    if (grayscale) {
        float luma = dot(color.rgb, vec3(0.2126, 0.7152, 0.0722));
        color.rgb = vec3(luma);
    }
    gl_FragColor = vec4(color.rgb, 1.0);
}
#endif
