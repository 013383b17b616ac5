<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name>CCaptureDlg</name>
    <message>
        <source>Capture</source>
        <translation></translation>
    </message>
    <message>
        <source>OK</source>
        <translation></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation></translation>
    </message>
    <message>
        <source>Desktop</source>
        <translation></translation>
    </message>
</context>
<context>
    <name>CColorizeDlg</name>
    <message>
        <source>Colorize</source>
        <translation></translation>
    </message>
    <message>
        <source>HSL</source>
        <translation></translation>
    </message>
    <message>
        <source>Hue: [0 : 255]</source>
        <translation></translation>
    </message>
    <message>
        <source>Saturation: [0 : 255]</source>
        <translation></translation>
    </message>
    <message>
        <source>Blend: [%]</source>
        <translation></translation>
    </message>
    <message>
        <source>RGB</source>
        <translation></translation>
    </message>
    <message>
        <source>Red:    [-255 : 255]</source>
        <translation></translation>
    </message>
    <message>
        <source>Green: [-255 : 255]</source>
        <translation></translation>
    </message>
    <message>
        <source>Blue:    [-255 : 255]</source>
        <translation></translation>
    </message>
    <message>
        <source>Solarize</source>
        <translation></translation>
    </message>
    <message>
        <source>Lightness [0 : 255]</source>
        <translation></translation>
    </message>
    <message>
        <source>Linked colors</source>
        <translation></translation>
    </message>
    <message>
        <source>Colors...</source>
        <translation></translation>
    </message>
</context>
<context>
    <name>CCombineDlg</name>
    <message>
        <source>Combine</source>
        <translation></translation>
    </message>
    <message>
        <source>Red / H /  Y /  X channel source:</source>
        <translation></translation>
    </message>
    <message>
        <source>Green / S / U /  I /  Y channel source:</source>
        <translation></translation>
    </message>
    <message>
        <source>Blue / L /  V / Q /  Z channel source:</source>
        <translation></translation>
    </message>
    <message>
        <source>Alpha channel source:</source>
        <translation></translation>
    </message>
    <message>
        <source>gray</source>
        <translation></translation>
    </message>
    <message>
        <source>red</source>
        <translation></translation>
    </message>
    <message>
        <source>green</source>
        <translation></translation>
    </message>
    <message>
        <source>blue</source>
        <translation></translation>
    </message>
    <message>
        <source>Color Space</source>
        <translation></translation>
    </message>
    <message>
        <source>(None)</source>
        <translation></translation>
    </message>
</context>
<context>
    <name>CCustomFilterDlg</name>
    <message>
        <source>Custom Filter</source>
        <translation></translation>
    </message>
    <message>
        <source>Blur 5x5</source>
        <translation></translation>
    </message>
    <message>
        <source>Blur 3x3</source>
        <translation></translation>
    </message>
    <message>
        <source>Soften 5x5</source>
        <translation></translation>
    </message>
    <message>
        <source>Soften 3x3</source>
        <translation></translation>
    </message>
    <message>
        <source>Gaussian 5x5</source>
        <translation></translation>
    </message>
    <message>
        <source>Gaussian 3x3</source>
        <translation></translation>
    </message>
    <message>
        <source>Sharpen 3x3</source>
        <translation></translation>
    </message>
    <message>
        <source>Edge 3x3</source>
        <translation></translation>
    </message>
    <message>
        <source>Emboss 3x3</source>
        <translation></translation>
    </message>
    <message>
        <source>Size</source>
        <translation></translation>
    </message>
    <message>
        <source>&amp;3 x 3</source>
        <translation></translation>
    </message>
    <message>
        <source>&amp;5 x 5</source>
        <translation></translation>
    </message>
    <message>
        <source>Modifiers</source>
        <translation></translation>
    </message>
    <message>
        <source>Divisor:</source>
        <translation></translation>
    </message>
    <message>
        <source>Bias:</source>
        <translation></translation>
    </message>
    <message>
        <source>Kernel</source>
        <translation></translation>
    </message>
    <message>
        <source>Load ...</source>
        <translation></translation>
    </message>
    <message>
        <source>Save ...</source>
        <translation></translation>
    </message>
    <message>
        <source>Unknown contents!</source>
        <translation></translation>
    </message>
</context>
<context>
    <name>CDataExtractionDlg</name>
    <message>
        <source>Data Extraction</source>
        <translation></translation>
    </message>
    <message>
        <source>Ymax</source>
        <translation></translation>
    </message>
    <message>
        <source>Ymin</source>
        <translation></translation>
    </message>
    <message>
        <source>Xmin</source>
        <translation></translation>
    </message>
    <message>
        <source>Xmax</source>
        <translation></translation>
    </message>
    <message>
        <source>Axis</source>
        <translation></translation>
    </message>
    <message>
        <source>Logarithmic X axis (Log10)</source>
        <translation></translation>
    </message>
    <message>
        <source>Logarithmic Y axis (Log10)</source>
        <translation></translation>
    </message>
    <message>
        <source>Data Detection</source>
        <translation></translation>
    </message>
    <message>
        <source>Gray level less than threshold:</source>
        <translation></translation>
    </message>
    <message>
        <source>(min=0; max=255)</source>
        <translation></translation>
    </message>
    <message>
        <source>Match color :</source>
        <translation></translation>
    </message>
    <message>
        <source>...</source>
        <translation></translation>
    </message>
    <message>
        <source>Preview</source>
        <translation></translation>
    </message>
    <message>
        <source>Output Y Data</source>
        <translation></translation>
    </message>
    <message>
        <source>min max</source>
        <translation></translation>
    </message>
    <message>
        <source>average</source>
        <translation></translation>
    </message>
    <message>
        <source>OK</source>
        <translation></translation>
    </message>
    <message>
        <source>Process</source>
        <translation></translation>
    </message>
    <message>
        <source>click to select a new color</source>
        <translation></translation>
    </message>
    <message>
        <source>null image pointer!!!</source>
        <translation></translation>
    </message>
    <message>
        <source>empty image!!!</source>
        <translation></translation>
    </message>
    <message>
        <source>Logarithmic X axis must have both Xmin and Xmax greater than zero
(values are real, not logarithimic. Example: use '0.01', not '-2')</source>
        <translation></translation>
    </message>
    <message>
        <source>Logarithmic Y axis must have both Ymin and Ymax greater than zero
(values are real, not logarithimic. Example: use '0.01', not '-2')</source>
        <translation></translation>
    </message>
    <message>
        <source>%1 points saved to clipboard</source>
        <translation></translation>
    </message>
</context>
<context>
    <name>CDecreaseBppDlg</name>
    <message>
        <source>Decrease Bpp</source>
        <translation></translation>
    </message>
    <message>
        <source>Bpp</source>
        <translation></translation>
    </message>
    <message>
        <source>Palette</source>
        <translation></translation>
    </message>
    <message>
        <source>Standard</source>
        <translation></translation>
    </message>
    <message>
        <source>Optimized</source>
        <translation></translation>
    </message>
    <message>
        <source> Error Diffusion</source>
        <translation></translation>
    </message>
    <message>
        <source>Limit max colors:</source>
        <translation></translation>
    </message>
    <message>
        <source>OK</source>
        <translation></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation></translation>
    </message>
</context>
<context>
    <name>CDocument</name>
    <message>
        <source>Save changes to %1?</source>
        <translation></translation>
    </message>
</context>
<context>
    <name>CDownloadFromUrlDlg</name>
    <message>
        <source>Download from URL</source>
        <translation></translation>
    </message>
    <message>
        <source>URL</source>
        <translation></translation>
    </message>
    <message>
        <source>Status</source>
        <translation></translation>
    </message>
    <message>
        <source>Download</source>
        <translation></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation></translation>
    </message>
    <message>
        <source>cannot open internet session</source>
        <translation></translation>
    </message>
    <message>
        <source>cannot connect to remote server</source>
        <translation></translation>
    </message>
    <message>
        <source>Failed in call to HttpOpenRequest</source>
        <translation></translation>
    </message>
    <message>
        <source>An error occurred while downloading the file</source>
        <translation></translation>
    </message>
    <message>
        <source>The file is larger than %1 bytes.</source>
        <translation></translation>
    </message>
    <message>
        <source>Not enough memory for the download</source>
        <translation></translation>
    </message>
    <message>
        <source>The server answered with the HTTP status %1.</source>
        <translation></translation>
    </message>
    <message>
        <source>Connecting to site...</source>
        <translation></translation>
    </message>
</context>
<context>
    <name>CExpandCanvasDlg</name>
    <message>
        <source>Left</source>
        <translation></translation>
    </message>
    <message>
        <source>Right</source>
        <translation></translation>
    </message>
    <message>
        <source>Top</source>
        <translation></translation>
    </message>
    <message>
        <source>Bottom</source>
        <translation></translation>
    </message>
    <message>
        <source>Expand Canvas</source>
        <translation></translation>
    </message>
    <message>
        <source>New dimension</source>
        <translation></translation>
    </message>
    <message>
        <source>Center Horizontal</source>
        <translation></translation>
    </message>
    <message>
        <source>Center Vertical</source>
        <translation></translation>
    </message>
    <message>
        <source>Keep Ratio</source>
        <translation></translation>
    </message>
    <message>
        <source>Width</source>
        <translation></translation>
    </message>
    <message>
        <source>Height</source>
        <translation></translation>
    </message>
    <message>
        <source>Enlarge sides</source>
        <translation></translation>
    </message>
    <message>
        <source>Use image background</source>
        <translation></translation>
    </message>
    <message>
        <source>Background</source>
        <translation></translation>
    </message>
    <message>
        <source>OK</source>
        <translation></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation></translation>
    </message>
    <message>
        <source>click to select a new color</source>
        <translation></translation>
    </message>
</context>
<context>
    <name>CFFTDlg</name>
    <message>
        <source>FFT</source>
        <translation></translation>
    </message>
    <message>
        <source>Real</source>
        <translation></translation>
    </message>
    <message>
        <source>Imaginary</source>
        <translation></translation>
    </message>
    <message>
        <source>Inverse</source>
        <translation></translation>
    </message>
    <message>
        <source>Compute magnitude</source>
        <translation></translation>
    </message>
    <message>
        <source>Force FFT</source>
        <translation></translation>
    </message>
    <message>
        <source>(None)</source>
        <translation></translation>
    </message>
</context>
<context>
    <name>CFloodFillDlg</name>
    <message>
        <source>Flood Fill</source>
        <translation></translation>
    </message>
    <message>
        <source>Fill Color</source>
        <translation></translation>
    </message>
    <message>
        <source>Tolerance</source>
        <translation></translation>
    </message>
    <message>
        <source>Opacity</source>
        <translation></translation>
    </message>
    <message>
        <source>select</source>
        <translation></translation>
    </message>
</context>
<context>
    <name>CGammaDlg</name>
    <message>
        <source>Gamma</source>
        <translation></translation>
    </message>
    <message>
        <source>Linked channels</source>
        <translation></translation>
    </message>
    <message>
        <source>Correction [0...5]</source>
        <translation></translation>
    </message>
    <message>
        <source>Independent channels</source>
        <translation></translation>
    </message>
    <message>
        <source>Red</source>
        <translation></translation>
    </message>
    <message>
        <source>Green</source>
        <translation></translation>
    </message>
    <message>
        <source>Blue</source>
        <translation></translation>
    </message>
</context>
<context>
    <name>CHistogramBar</name>
    <message>
        <source>R</source>
        <translation></translation>
    </message>
    <message>
        <source>G</source>
        <translation></translation>
    </message>
    <message>
        <source>B</source>
        <translation></translation>
    </message>
    <message>
        <source>gray</source>
        <translation></translation>
    </message>
    <message>
        <source>log</source>
        <translation></translation>
    </message>
</context>
<context>
    <name>CIncreaseBppDlg</name>
    <message>
        <source>Increase Bpp</source>
        <translation></translation>
    </message>
    <message>
        <source>Bpp</source>
        <translation></translation>
    </message>
    <message>
        <source>OK</source>
        <translation></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation></translation>
    </message>
</context>
<context>
    <name>CJpegCompressionDlg</name>
    <message>
        <source>JPEG compression</source>
        <translation></translation>
    </message>
    <message>
        <source>Quality [0 ... 100]</source>
        <translation></translation>
    </message>
    <message>
        <source>Format</source>
        <translation></translation>
    </message>
    <message>
        <source>Jpeg standard (JPG)</source>
        <translation></translation>
    </message>
    <message>
        <source>Jpeg 2000 (JPC, JP2)</source>
        <translation></translation>
    </message>
</context>
<context>
    <name>CLogoClientWnd</name>
    <message>
        <source>Talvery Co. </source>
        <translation></translation>
    </message>
</context>
<context>
    <name>CMainFrame</name>
    <message>
        <source>Clipboard Image %1</source>
        <translation></translation>
    </message>
    <message>
        <source>Acquired Image %1</source>
        <translation></translation>
    </message>
    <message>
        <source>Captured Image %1</source>
        <translation></translation>
    </message>
    <message>
        <source>Pictrel</source>
        <translation></translation>
    </message>
    <message>
        <source>Standard</source>
        <translation></translation>
    </message>
    <message>
        <source>Ready</source>
        <translation></translation>
    </message>
    <message>
        <source>Image</source>
        <translation></translation>
    </message>
    <message>
        <source>Histogram</source>
        <translation></translation>
    </message>
</context>
<context>
    <name>CMixDlg</name>
    <message>
        <source>Mix</source>
        <translation></translation>
    </message>
    <message>
        <source>Dst :</source>
        <translation></translation>
    </message>
    <message>
        <source>Src :</source>
        <translation></translation>
    </message>
    <message>
        <source>OpType :</source>
        <translation></translation>
    </message>
    <message>
        <source>Source options</source>
        <translation></translation>
    </message>
    <message>
        <source>X offset :</source>
        <translation></translation>
    </message>
    <message>
        <source>Y offset :</source>
        <translation></translation>
    </message>
    <message>
        <source>Mix alpha channel</source>
        <translation></translation>
    </message>
    <message>
        <source>Refresh Preview</source>
        <translation></translation>
    </message>
</context>
<context>
    <name>COpacityDlg</name>
    <message>
        <source>Opacity</source>
        <translation></translation>
    </message>
    <message>
        <source>Level [0 ... 255]</source>
        <translation></translation>
    </message>
    <message>
        <source>OK</source>
        <translation></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation></translation>
    </message>
</context>
<context>
    <name>COptionsDlg</name>
    <message>
        <source>Options</source>
        <translation></translation>
    </message>
    <message>
        <source>JPEG quality [0 ... 100]</source>
        <translation></translation>
    </message>
    <message>
        <source>X resolution [DPI]</source>
        <translation></translation>
    </message>
    <message>
        <source>Y resolution [DPI]</source>
        <translation></translation>
    </message>
    <message>
        <source>TIFF</source>
        <translation></translation>
    </message>
    <message>
        <source>Default : auto</source>
        <translation></translation>
    </message>
    <message>
        <source>none</source>
        <translation></translation>
    </message>
    <message>
        <source>CCITT RLE</source>
        <translation></translation>
    </message>
    <message>
        <source>Fax</source>
        <translation></translation>
    </message>
    <message>
        <source>Packbits</source>
        <translation></translation>
    </message>
    <message>
        <source>Jpeg</source>
        <translation></translation>
    </message>
    <message>
        <source>LZW</source>
        <translation></translation>
    </message>
    <message>
        <source>GIF</source>
        <translation></translation>
    </message>
    <message>
        <source>Default : LZW</source>
        <translation></translation>
    </message>
    <message>
        <source>None</source>
        <translation></translation>
    </message>
    <message>
        <source>RLE</source>
        <translation></translation>
    </message>
    <message>
        <source>RAW</source>
        <translation></translation>
    </message>
    <message>
        <source>LIN interp. (default)</source>
        <translation></translation>
    </message>
    <message>
        <source>VNG interp.</source>
        <translation></translation>
    </message>
    <message>
        <source>PPG interp.</source>
        <translation></translation>
    </message>
    <message>
        <source>AHD interp.</source>
        <translation></translation>
    </message>
    <message>
        <source>PNG</source>
        <translation></translation>
    </message>
    <message>
        <source>Default : not interlaced</source>
        <translation></translation>
    </message>
    <message>
        <source>interlaced</source>
        <translation></translation>
    </message>
    <message>
        <source>Compression level</source>
        <translation></translation>
    </message>
    <message>
        <source>Default</source>
        <translation></translation>
    </message>
    <message>
        <source>No compression</source>
        <translation></translation>
    </message>
    <message>
        <source>Best speed</source>
        <translation></translation>
    </message>
    <message>
        <source>Best compression</source>
        <translation></translation>
    </message>
    <message>
        <source>JPEG</source>
        <translation></translation>
    </message>
    <message>
        <source>Default : baseline</source>
        <translation></translation>
    </message>
    <message>
        <source>progressive</source>
        <translation></translation>
    </message>
    <message>
        <source>Optimize</source>
        <translation></translation>
    </message>
    <message>
        <source>Sub sampling</source>
        <translation></translation>
    </message>
    <message>
        <source>4:1:1 (high - default)</source>
        <translation></translation>
    </message>
    <message>
        <source>4:2:2 (medium)</source>
        <translation></translation>
    </message>
    <message>
        <source>4:4:4 (none)</source>
        <translation></translation>
    </message>
    <message>
        <source>Exif</source>
        <translation></translation>
    </message>
</context>
<context>
    <name>CPaletteDlg</name>
    <message>
        <source>Palette</source>
        <translation></translation>
    </message>
    <message>
        <source>Edit alpha component</source>
        <translation></translation>
    </message>
    <message>
        <source>Load ...</source>
        <translation></translation>
    </message>
    <message>
        <source>Save ...</source>
        <translation></translation>
    </message>
    <message>
        <source>Load Options</source>
        <translation></translation>
    </message>
    <message>
        <source>Maintain indexes</source>
        <translation></translation>
    </message>
    <message>
        <source>Nearest color matching</source>
        <translation></translation>
    </message>
    <message>
        <source>Error diffusion dithering</source>
        <translation></translation>
    </message>
    <message>
        <source>Unknown contents!</source>
        <translation></translation>
    </message>
    <message>
        <source>Too much colors!</source>
        <translation></translation>
    </message>
    <message>
        <source>Warning: numcolors doesn't match</source>
        <translation></translation>
    </message>
</context>
<context>
    <name>CPictrelApp</name>
    <message>
        <source>Cannot write %1: %2</source>
        <translation></translation>
    </message>
    <message>
        <source>pictrel</source>
        <translation></translation>
    </message>
</context>
<context>
    <name>CPictrelDoc</name>
    <message>
        <source>Transparency mask %1 from %2</source>
        <translation></translation>
    </message>
    <message>
        <source>File with %1 images. Read all?</source>
        <translation></translation>
    </message>
    <message>
        <source>Red Channel %1 from %2</source>
        <translation></translation>
    </message>
    <message>
        <source>Green Channel %1 from %2</source>
        <translation></translation>
    </message>
    <message>
        <source>Blue Channel %1 from %2</source>
        <translation></translation>
    </message>
    <message>
        <source>Y Channel %1 from %2</source>
        <translation></translation>
    </message>
    <message>
        <source>U Channel %1 from %2</source>
        <translation></translation>
    </message>
    <message>
        <source>V Channel %1 from %2</source>
        <translation></translation>
    </message>
    <message>
        <source>Hue Channel %1 from %2</source>
        <translation></translation>
    </message>
    <message>
        <source>Saturation Channel %1 from %2</source>
        <translation></translation>
    </message>
    <message>
        <source>Lightness Channel %1 from %2</source>
        <translation></translation>
    </message>
    <message>
        <source>C Channel %1 from %2</source>
        <translation></translation>
    </message>
    <message>
        <source>M Channel %1 from %2</source>
        <translation></translation>
    </message>
    <message>
        <source>K Channel %1 from %2</source>
        <translation></translation>
    </message>
    <message>
        <source>I Channel %1 from %2</source>
        <translation></translation>
    </message>
    <message>
        <source>Q Channel %1 from %2</source>
        <translation></translation>
    </message>
    <message>
        <source>X Channel %1 from %2</source>
        <translation></translation>
    </message>
    <message>
        <source>Z Channel %1 from %2</source>
        <translation></translation>
    </message>
    <message>
        <source>Alpha Channel %1 from %2</source>
        <translation></translation>
    </message>
    <message>
        <source>%1 is still busy with a command; choose it when the command has finished.</source>
        <translation></translation>
    </message>
    <message>
        <source>NewImage%1</source>
        <translation></translation>
    </message>
    <message>
        <source>Not enough memory to count the colors.</source>
        <translation></translation>
    </message>
    <message>
        <source>The number of colors in the active image is: %1</source>
        <translation></translation>
    </message>
    <message>
        <source>Not enough memory for the transformed image.</source>
        <translation></translation>
    </message>
    <message>
        <source>FFT Phase %1</source>
        <translation></translation>
    </message>
    <message>
        <source>FFT Imag %1</source>
        <translation></translation>
    </message>
    <message>
        <source>FFT Magnitude %1</source>
        <translation></translation>
    </message>
    <message>
        <source>FFT Real %1</source>
        <translation></translation>
    </message>
    <message>
        <source>New canvas size must be greater than the original</source>
        <translation></translation>
    </message>
    <message>
        <source>Jpeg compr. %1, q = %2, size = %3</source>
        <translation></translation>
    </message>
    <message>
        <source>Mix %1</source>
        <translation></translation>
    </message>
    <message>
        <source>Undo (%d)	Ctrl+Z</source>
        <translation></translation>
    </message>
    <message>
        <source>Copy %1 of %2</source>
        <translation></translation>
    </message>
    <message>
        <source>Play animation?</source>
        <translation></translation>
    </message>
    <message>
        <source>The image will be saved as a true color GIF!
This is ok for Pictrel, but not for many other programs.
For better compatibility, please use DecreaseBpp to 8 bits or less.</source>
        <translation></translation>
    </message>
    <message>
        <source>Cannot start the command: no thread is available.</source>
        <translation></translation>
    </message>
</context>
<context>
    <name>CPlaceTextDlg</name>
    <message>
        <source>Place text to image</source>
        <translation></translation>
    </message>
    <message>
        <source>Text to place:</source>
        <translation></translation>
    </message>
    <message>
        <source>Background</source>
        <translation></translation>
    </message>
    <message>
        <source>Text has background</source>
        <translation></translation>
    </message>
    <message>
        <source>Color...</source>
        <translation></translation>
    </message>
    <message>
        <source>Opacity:</source>
        <translation></translation>
    </message>
    <message>
        <source>Round radius:</source>
        <translation></translation>
    </message>
    <message>
        <source>OK</source>
        <translation></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation></translation>
    </message>
    <message>
        <source>Font</source>
        <translation></translation>
    </message>
    <message>
        <source>Alignment</source>
        <translation></translation>
    </message>
    <message>
        <source>centered</source>
        <translation></translation>
    </message>
    <message>
        <source>to left</source>
        <translation></translation>
    </message>
    <message>
        <source>to right</source>
        <translation></translation>
    </message>
    <message>
        <source>Antialias</source>
        <translation></translation>
    </message>
    <message>
        <source>The text is too long: at most %1 characters fit.</source>
        <translation></translation>
    </message>
</context>
<context>
    <name>CRepairDlg</name>
    <message>
        <source>Repair</source>
        <translation></translation>
    </message>
    <message>
        <source>Color Space</source>
        <translation></translation>
    </message>
    <message>
        <source>Radius</source>
        <translation></translation>
    </message>
    <message>
        <source>Iterations</source>
        <translation></translation>
    </message>
</context>
<context>
    <name>CResampleDlg</name>
    <message>
        <source>Resample</source>
        <translation></translation>
    </message>
    <message>
        <source>Size factor</source>
        <translation></translation>
    </message>
    <message>
        <source>Pixel Width x Height</source>
        <translation></translation>
    </message>
    <message>
        <source>Maintain original aspect ratio</source>
        <translation></translation>
    </message>
    <message>
        <source>Interpolation:</source>
        <translation></translation>
    </message>
    <message>
        <source>New size:</source>
        <translation></translation>
    </message>
    <message>
        <source>OK</source>
        <translation></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation></translation>
    </message>
</context>
<context>
    <name>CRotateDlg</name>
    <message>
        <source>Rotate</source>
        <translation></translation>
    </message>
    <message>
        <source>Keep original size</source>
        <translation></translation>
    </message>
    <message>
        <source>Angle [degrees]</source>
        <translation></translation>
    </message>
    <message>
        <source>Interpolation method</source>
        <translation></translation>
    </message>
    <message>
        <source>Overflow method</source>
        <translation></translation>
    </message>
    <message>
        <source>OK</source>
        <translation></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation></translation>
    </message>
</context>
<context>
    <name>CSkewDlg</name>
    <message>
        <source>Skew</source>
        <translation></translation>
    </message>
    <message>
        <source>Pivot</source>
        <translation></translation>
    </message>
    <message>
        <source>Angle</source>
        <translation></translation>
    </message>
    <message>
        <source>Slope</source>
        <translation></translation>
    </message>
    <message>
        <source>Enable interpolation</source>
        <translation></translation>
    </message>
    <message>
        <source>OK</source>
        <translation></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation></translation>
    </message>
</context>
<context>
    <name>CSkewDlgGroup</name>
    <message>
        <source>Skew</source>
        <translation></translation>
    </message>
</context>
<context>
    <name>CThresholdDlg</name>
    <message>
        <source>Threshold</source>
        <translation></translation>
    </message>
    <message>
        <source>Preserve colors less than the threshold</source>
        <translation></translation>
    </message>
    <message>
        <source>Level [0 ... 255]</source>
        <translation></translation>
    </message>
    <message>
        <source>Mean lightness level = </source>
        <translation></translation>
    </message>
    <message>
        <source>Optimal threshold level = </source>
        <translation></translation>
    </message>
    <message>
        <source>Optimal thresh. with mask = </source>
        <translation></translation>
    </message>
    <message>
        <source>OK</source>
        <translation></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation></translation>
    </message>
</context>
<context>
    <name>CTwain</name>
    <message>
        <source>Mode:</source>
        <translation></translation>
    </message>
    <message>
        <source>Resolution (dpi):</source>
        <translation></translation>
    </message>
    <message>
        <source>Source:</source>
        <translation></translation>
    </message>
    <message>
        <source>Select Source</source>
        <translation></translation>
    </message>
    <message>
        <source>Select</source>
        <translation></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation></translation>
    </message>
    <message>
        <source>The scanner sent no image.</source>
        <translation></translation>
    </message>
    <message>
        <source>The scanner sent an empty image.</source>
        <translation></translation>
    </message>
    <message>
        <source>The scanner sent an incomplete image.</source>
        <translation></translation>
    </message>
    <message>
        <source>The scanner's sample depth %1 is not supported.</source>
        <translation></translation>
    </message>
    <message>
        <source>The scanner cannot be opened.</source>
        <translation></translation>
    </message>
    <message>
        <source>The scanned image is too large.</source>
        <translation></translation>
    </message>
    <message>
        <source>Scan from %1</source>
        <translation></translation>
    </message>
    <message>
        <source>Scan</source>
        <translation></translation>
    </message>
    <message>
        <source>Close</source>
        <translation></translation>
    </message>
    <message>
        <source>Not enough memory for the scan.</source>
        <translation></translation>
    </message>
</context>
<context>
    <name>CWinApp</name>
    <message>
        <source>Not enough memory for this command.</source>
        <translation></translation>
    </message>
</context>
<context>
    <name>CommandWorker</name>
    <message>
        <source>Not enough memory for the undo step</source>
        <translation></translation>
    </message>
    <message>
        <source>Not enough memory for the operation</source>
        <translation></translation>
    </message>
    <message>
        <source>The operation failed</source>
        <translation></translation>
    </message>
</context>
<context>
    <name>ContextMenu</name>
    <message>
        <source>Context</source>
        <translation></translation>
    </message>
    <message>
        <source>&amp;Undo	Ctrl+Z</source>
        <translation></translation>
    </message>
    <message>
        <source>Redo	Ctrl+Y</source>
        <translation></translation>
    </message>
    <message>
        <source>&amp;Copy	Ctrl+C</source>
        <translation></translation>
    </message>
    <message>
        <source>Mirror</source>
        <translation></translation>
    </message>
    <message>
        <source>Flip</source>
        <translation></translation>
    </message>
    <message>
        <source>Rotate Left</source>
        <translation></translation>
    </message>
    <message>
        <source>Rotate Right</source>
        <translation></translation>
    </message>
    <message>
        <source>Rotate...</source>
        <translation></translation>
    </message>
    <message>
        <source>Resample...</source>
        <translation></translation>
    </message>
    <message>
        <source>Canvas Size...</source>
        <translation></translation>
    </message>
    <message>
        <source>Skew...</source>
        <translation></translation>
    </message>
    <message>
        <source>Crop</source>
        <translation></translation>
    </message>
    <message>
        <source>Opacity...</source>
        <translation></translation>
    </message>
    <message>
        <source>Options...</source>
        <translation></translation>
    </message>
    <message>
        <source>Negative</source>
        <translation></translation>
    </message>
    <message>
        <source>Gray Scale</source>
        <translation></translation>
    </message>
    <message>
        <source>Dither...</source>
        <translation></translation>
    </message>
    <message>
        <source>Threshold...</source>
        <translation></translation>
    </message>
    <message>
        <source>Adaptive Threshold</source>
        <translation></translation>
    </message>
    <message>
        <source>Lighten</source>
        <translation></translation>
    </message>
    <message>
        <source>Darken</source>
        <translation></translation>
    </message>
    <message>
        <source>More Contrast</source>
        <translation></translation>
    </message>
    <message>
        <source>Less Contrast</source>
        <translation></translation>
    </message>
    <message>
        <source>More Saturation (hsl)</source>
        <translation></translation>
    </message>
    <message>
        <source>More Saturation (yuv)</source>
        <translation></translation>
    </message>
    <message>
        <source>Less Saturation</source>
        <translation></translation>
    </message>
    <message>
        <source>Decrease Bpp...</source>
        <translation></translation>
    </message>
    <message>
        <source>Increase Bpp...</source>
        <translation></translation>
    </message>
    <message>
        <source>Count Colors ...</source>
        <translation></translation>
    </message>
</context>
<context>
    <name>DataExchange</name>
    <message>
        <source>Please enter an integer.</source>
        <translation></translation>
    </message>
    <message>
        <source>Please enter a positive integer.</source>
        <translation></translation>
    </message>
    <message>
        <source>Please enter an integer between 0 and 255.</source>
        <translation></translation>
    </message>
    <message>
        <source>Please enter a number.</source>
        <translation></translation>
    </message>
    <message>
        <source>Please enter an integer between %1 and %2.</source>
        <translation></translation>
    </message>
    <message>
        <source>Please enter a number between %1 and %2.</source>
        <translation></translation>
    </message>
    <message>
        <source>Please enter no more than %1 characters.</source>
        <translation></translation>
    </message>
</context>
<context>
    <name>Dialogs</name>
    <message>
        <source>OK</source>
        <translation></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation></translation>
    </message>
    <message>
        <source>Open file</source>
        <translation></translation>
    </message>
    <message>
        <source>Save file</source>
        <translation></translation>
    </message>
</context>
<context>
    <name>DocumentTypes</name>
    <message>
        <source>Supported files</source>
        <translation></translation>
    </message>
    <message>
        <source>BMP files</source>
        <translation></translation>
    </message>
    <message>
        <source>GIF files</source>
        <translation></translation>
    </message>
    <message>
        <source>JPG files</source>
        <translation></translation>
    </message>
    <message>
        <source>PNG files</source>
        <translation></translation>
    </message>
    <message>
        <source>MNG files</source>
        <translation></translation>
    </message>
    <message>
        <source>ICO CUR files</source>
        <translation></translation>
    </message>
    <message>
        <source>TIF files</source>
        <translation></translation>
    </message>
    <message>
        <source>TGA files</source>
        <translation></translation>
    </message>
    <message>
        <source>PCX files</source>
        <translation></translation>
    </message>
    <message>
        <source>WBMP files</source>
        <translation></translation>
    </message>
    <message>
        <source>WMF EMF files</source>
        <translation></translation>
    </message>
    <message>
        <source>JP2 files</source>
        <translation></translation>
    </message>
    <message>
        <source>JPC files</source>
        <translation></translation>
    </message>
    <message>
        <source>PGX files</source>
        <translation></translation>
    </message>
    <message>
        <source>RAS files</source>
        <translation></translation>
    </message>
    <message>
        <source>PNM files</source>
        <translation></translation>
    </message>
    <message>
        <source>SKA files</source>
        <translation></translation>
    </message>
    <message>
        <source>RAW files</source>
        <translation></translation>
    </message>
    <message>
        <source>PSD files</source>
        <translation></translation>
    </message>
</context>
<context>
    <name>FileDialogs</name>
    <message>
        <source>Open image file</source>
        <translation></translation>
    </message>
    <message>
        <source>Save image file</source>
        <translation></translation>
    </message>
</context>
<context>
    <name>Menu</name>
    <message>
        <source>&amp;File</source>
        <translation></translation>
    </message>
    <message>
        <source>&amp;New	Ctrl+N</source>
        <translation></translation>
    </message>
    <message>
        <source>&amp;Open...	Ctrl+O</source>
        <translation></translation>
    </message>
    <message>
        <source>Select Source...</source>
        <translation></translation>
    </message>
    <message>
        <source>Acquire...</source>
        <translation></translation>
    </message>
    <message>
        <source>P&amp;rint Setup...</source>
        <translation></translation>
    </message>
    <message>
        <source>Recent File</source>
        <translation></translation>
    </message>
    <message>
        <source>E&amp;xit</source>
        <translation></translation>
    </message>
    <message>
        <source>&amp;Edit</source>
        <translation></translation>
    </message>
    <message>
        <source>&amp;Paste	Ctrl+V</source>
        <translation></translation>
    </message>
    <message>
        <source>&amp;View</source>
        <translation></translation>
    </message>
    <message>
        <source>&amp;Toolbar</source>
        <translation></translation>
    </message>
    <message>
        <source>&amp;Status Bar</source>
        <translation></translation>
    </message>
    <message>
        <source>Full Screen</source>
        <translation></translation>
    </message>
    <message>
        <source>&amp;Close</source>
        <translation></translation>
    </message>
    <message>
        <source>&amp;Save	Ctrl+S</source>
        <translation></translation>
    </message>
    <message>
        <source>Save &amp;As...</source>
        <translation></translation>
    </message>
    <message>
        <source>&amp;Print...	Ctrl+P</source>
        <translation></translation>
    </message>
    <message>
        <source>Print Pre&amp;view</source>
        <translation></translation>
    </message>
    <message>
        <source>&amp;Undo	Ctrl+Z</source>
        <translation></translation>
    </message>
    <message>
        <source>Redo	Ctrl+Y</source>
        <translation></translation>
    </message>
    <message>
        <source>&amp;Copy	Ctrl+C</source>
        <translation></translation>
    </message>
    <message>
        <source>Tools</source>
        <translation></translation>
    </message>
    <message>
        <source>Move</source>
        <translation></translation>
    </message>
    <message>
        <source>Select</source>
        <translation></translation>
    </message>
    <message>
        <source>Zoom</source>
        <translation></translation>
    </message>
    <message>
        <source>Text</source>
        <translation></translation>
    </message>
    <message>
        <source>Tracker</source>
        <translation></translation>
    </message>
    <message>
        <source>Flood Fill</source>
        <translation></translation>
    </message>
    <message>
        <source>Str&amp;etch mode</source>
        <translation></translation>
    </message>
    <message>
        <source>Smooth</source>
        <translation></translation>
    </message>
    <message>
        <source>Zoom In	+</source>
        <translation></translation>
    </message>
    <message>
        <source>Zoom Out	-</source>
        <translation></translation>
    </message>
    <message>
        <source>Normal Viewing (1:1)	/</source>
        <translation></translation>
    </message>
    <message>
        <source>Previous Frame</source>
        <translation></translation>
    </message>
    <message>
        <source>Next Frame</source>
        <translation></translation>
    </message>
    <message>
        <source>Play Animation</source>
        <translation></translation>
    </message>
    <message>
        <source>&amp;Image</source>
        <translation></translation>
    </message>
    <message>
        <source>Mirror</source>
        <translation></translation>
    </message>
    <message>
        <source>Flip</source>
        <translation></translation>
    </message>
    <message>
        <source>Rotate Left</source>
        <translation></translation>
    </message>
    <message>
        <source>Rotate Right</source>
        <translation></translation>
    </message>
    <message>
        <source>Rotate...</source>
        <translation></translation>
    </message>
    <message>
        <source>Resample...</source>
        <translation></translation>
    </message>
    <message>
        <source>Canvas Size...</source>
        <translation></translation>
    </message>
    <message>
        <source>Skew...</source>
        <translation></translation>
    </message>
    <message>
        <source>Crop</source>
        <translation></translation>
    </message>
    <message>
        <source>Remove Selection</source>
        <translation></translation>
    </message>
    <message>
        <source>Opacity...</source>
        <translation></translation>
    </message>
    <message>
        <source>Options...</source>
        <translation></translation>
    </message>
    <message>
        <source>Colors</source>
        <translation></translation>
    </message>
    <message>
        <source>Negative</source>
        <translation></translation>
    </message>
    <message>
        <source>Gray Scale</source>
        <translation></translation>
    </message>
    <message>
        <source>Dither...</source>
        <translation></translation>
    </message>
    <message>
        <source>Threshold...</source>
        <translation></translation>
    </message>
    <message>
        <source>Adaptive Threshold</source>
        <translation></translation>
    </message>
    <message>
        <source>Lighten</source>
        <translation></translation>
    </message>
    <message>
        <source>Darken</source>
        <translation></translation>
    </message>
    <message>
        <source>More Contrast</source>
        <translation></translation>
    </message>
    <message>
        <source>Less Contrast</source>
        <translation></translation>
    </message>
    <message>
        <source>More Saturation (hsl)</source>
        <translation></translation>
    </message>
    <message>
        <source>More Saturation (yuv)</source>
        <translation></translation>
    </message>
    <message>
        <source>Less Saturation</source>
        <translation></translation>
    </message>
    <message>
        <source>Decrease Bpp...</source>
        <translation></translation>
    </message>
    <message>
        <source>Increase Bpp...</source>
        <translation></translation>
    </message>
    <message>
        <source>Count Colors ...</source>
        <translation></translation>
    </message>
    <message>
        <source>&amp;Window</source>
        <translation></translation>
    </message>
    <message>
        <source>&amp;New Window</source>
        <translation></translation>
    </message>
    <message>
        <source>&amp;Cascade</source>
        <translation></translation>
    </message>
    <message>
        <source>Tile &amp;Horizontally</source>
        <translation></translation>
    </message>
    <message>
        <source>Tile &amp;Vertically</source>
        <translation></translation>
    </message>
    <message>
        <source>&amp;Arrange Icons</source>
        <translation></translation>
    </message>
    <message>
        <source>Close All</source>
        <translation></translation>
    </message>
    <message>
        <source>Duplicate	Ctrl+D</source>
        <translation></translation>
    </message>
</context>
<context>
    <name>Prompts</name>
    <message>
        <source>Create a new image window
New</source>
        <translation></translation>
    </message>
    <message>
        <source>Open an image file
Open</source>
        <translation></translation>
    </message>
    <message>
        <source>Close the active image
Close</source>
        <translation></translation>
    </message>
    <message>
        <source>Save the active image
Save</source>
        <translation></translation>
    </message>
    <message>
        <source>Save the active image under a new name and type
Save As</source>
        <translation></translation>
    </message>
    <message>
        <source>Print the active image
Print</source>
        <translation></translation>
    </message>
    <message>
        <source>Show the printed page
Print Preview</source>
        <translation></translation>
    </message>
    <message>
        <source>Choose the printer and the paper
Print Setup</source>
        <translation></translation>
    </message>
    <message>
        <source>Open this image</source>
        <translation></translation>
    </message>
    <message>
        <source>Quit the program
Exit</source>
        <translation></translation>
    </message>
    <message>
        <source>Choose the scanner to acquire from
Select Source</source>
        <translation></translation>
    </message>
    <message>
        <source>Acquire images from the scanner
Acquire</source>
        <translation></translation>
    </message>
    <message>
        <source>Undo the last change
Undo</source>
        <translation></translation>
    </message>
    <message>
        <source>Redo the change undone last
Redo</source>
        <translation></translation>
    </message>
    <message>
        <source>Copy the image or its selection to the clipboard
Copy</source>
        <translation></translation>
    </message>
    <message>
        <source>Open the clipboard's image as a new image
Paste</source>
        <translation></translation>
    </message>
    <message>
        <source>Show or hide the toolbar
Toggle Toolbar</source>
        <translation></translation>
    </message>
    <message>
        <source>Show or hide the status bar
Toggle Status Bar</source>
        <translation></translation>
    </message>
    <message>
        <source>Use the whole screen for the images
Full Screen</source>
        <translation></translation>
    </message>
    <message>
        <source>Drag the image to scroll it
Move</source>
        <translation></translation>
    </message>
    <message>
        <source>Left = Free Hand /  Left+Shift = Rect --&gt; Right = Rotate / Right+CTRL = Move
Select</source>
        <translation></translation>
    </message>
    <message>
        <source>Left click zooms in, right click zooms out
Zoom</source>
        <translation></translation>
    </message>
    <message>
        <source>Click to place the text box
Text</source>
        <translation></translation>
    </message>
    <message>
        <source>Drag a rectangle selection
Tracker</source>
        <translation></translation>
    </message>
    <message>
        <source>Click to fill an area
Flood Fill</source>
        <translation></translation>
    </message>
    <message>
        <source>Stretch the image over the window
Stretch</source>
        <translation></translation>
    </message>
    <message>
        <source>Smooth the scaled image
Smooth</source>
        <translation></translation>
    </message>
    <message>
        <source>Enlarge the view
Zoom In</source>
        <translation></translation>
    </message>
    <message>
        <source>Reduce the view
Zoom Out</source>
        <translation></translation>
    </message>
    <message>
        <source>Show the image at its pixel size
Normal Viewing</source>
        <translation></translation>
    </message>
    <message>
        <source>Show the previous frame
Previous Frame</source>
        <translation></translation>
    </message>
    <message>
        <source>Show the next frame
Next Frame</source>
        <translation></translation>
    </message>
    <message>
        <source>Play the frames as an animation
Play Animation</source>
        <translation></translation>
    </message>
    <message>
        <source>Mirror the image left to right
Mirror</source>
        <translation></translation>
    </message>
    <message>
        <source>Flip the image upside down
Flip</source>
        <translation></translation>
    </message>
    <message>
        <source>Turn the image a quarter to the left
Rotate Left</source>
        <translation></translation>
    </message>
    <message>
        <source>Turn the image a quarter to the right
Rotate Right</source>
        <translation></translation>
    </message>
    <message>
        <source>Rotate the image by an angle
Rotate</source>
        <translation></translation>
    </message>
    <message>
        <source>Change the image's size in pixels
Resample</source>
        <translation></translation>
    </message>
    <message>
        <source>Enlarge the canvas around the image
Canvas Size</source>
        <translation></translation>
    </message>
    <message>
        <source>Slant the image
Skew</source>
        <translation></translation>
    </message>
    <message>
        <source>Cut the image to its selection
Crop</source>
        <translation></translation>
    </message>
    <message>
        <source>Remove the selection
Remove Selection</source>
        <translation></translation>
    </message>
    <message>
        <source>Opacity</source>
        <translation></translation>
    </message>
    <message>
        <source>Codec settings and image information
Options</source>
        <translation></translation>
    </message>
    <message>
        <source>Invert the colours
Negative</source>
        <translation></translation>
    </message>
    <message>
        <source>Turn the image into shades of grey
Gray Scale</source>
        <translation></translation>
    </message>
    <message>
        <source>Reduce the image to black and white with a dither
Dither</source>
        <translation></translation>
    </message>
    <message>
        <source>Threshold
Threshold</source>
        <translation></translation>
    </message>
    <message>
        <source>Black and white with a local threshold
Adaptive Threshold</source>
        <translation></translation>
    </message>
    <message>
        <source>Make the image lighter
Lighten</source>
        <translation></translation>
    </message>
    <message>
        <source>Make the image darker
Darken</source>
        <translation></translation>
    </message>
    <message>
        <source>Raise the contrast
More Contrast</source>
        <translation></translation>
    </message>
    <message>
        <source>Lower the contrast
Less Contrast</source>
        <translation></translation>
    </message>
    <message>
        <source>Stronger colours (HSL)
More Saturation (hsl)</source>
        <translation></translation>
    </message>
    <message>
        <source>Stronger colours (YUV)
More Saturation (yuv)</source>
        <translation></translation>
    </message>
    <message>
        <source>Paler colours
Less Saturation</source>
        <translation></translation>
    </message>
    <message>
        <source>Fewer bits per pixel
Decrease Bpp</source>
        <translation></translation>
    </message>
    <message>
        <source>More bits per pixel
Increase Bpp</source>
        <translation></translation>
    </message>
    <message>
        <source>Count the colours of the image
Count Colors</source>
        <translation></translation>
    </message>
    <message>
        <source>Soften the image
Soften</source>
        <translation></translation>
    </message>
    <message>
        <source>Gaussian blur 3x3
Gaussian 3x3</source>
        <translation></translation>
    </message>
    <message>
        <source>Sharpen the image
Sharpen</source>
        <translation></translation>
    </message>
    <message>
        <source>Blur the flat areas only
Selective Blur</source>
        <translation></translation>
    </message>
    <message>
        <source>Sharpen with an unsharp mask
Unsharp Mask</source>
        <translation></translation>
    </message>
    <message>
        <source>Erode the image
Erode</source>
        <translation></translation>
    </message>
    <message>
        <source>Dilate the image
Dilate</source>
        <translation></translation>
    </message>
    <message>
        <source>Open another window on the active image
New Window</source>
        <translation></translation>
    </message>
    <message>
        <source>Arrange the windows overlapping
Cascade Windows</source>
        <translation></translation>
    </message>
    <message>
        <source>Arrange the windows as rows
Tile Horizontally</source>
        <translation></translation>
    </message>
    <message>
        <source>Arrange the windows as columns
Tile Vertically</source>
        <translation></translation>
    </message>
    <message>
        <source>Line up the minimised windows at the bottom
Arrange Icons</source>
        <translation></translation>
    </message>
    <message>
        <source>Close all</source>
        <translation></translation>
    </message>
    <message>
        <source>Open a copy of the active image
Duplicate</source>
        <translation></translation>
    </message>
    <message>
        <source>Display program information, version number and copyright
About</source>
        <translation></translation>
    </message>
    <message>
        <source>Make Image from Resource
Image from Resource</source>
        <translation></translation>
    </message>
    <message>
        <source>Load JPEG Resource</source>
        <translation></translation>
    </message>
    <message>
        <source>Load Icon Resource</source>
        <translation></translation>
    </message>
    <message>
        <source>Load Gif Resource</source>
        <translation></translation>
    </message>
    <message>
        <source>Load Png Resource</source>
        <translation></translation>
    </message>
    <message>
        <source>Load Tif Resource</source>
        <translation></translation>
    </message>
    <message>
        <source>Creates a multi page TIF file </source>
        <translation></translation>
    </message>
    <message>
        <source>Pictrel Save Animated GIF</source>
        <translation></translation>
    </message>
    <message>
        <source>Download from URL </source>
        <translation></translation>
    </message>
    <message>
        <source>CreateFromArray</source>
        <translation></translation>
    </message>
    <message>
        <source>Creates a multi page ICO file </source>
        <translation></translation>
    </message>
    <message>
        <source>https://pictrel.example.org/</source>
        <translation></translation>
    </message>
    <message>
        <source>https://pictrel.example.org/articles/pictrel.html</source>
        <translation></translation>
    </message>
    <message>
        <source>Add Shadow...
Add Shadow...</source>
        <translation></translation>
    </message>
    <message>
        <source>Set Transparency... (click on the image)</source>
        <translation></translation>
    </message>
    <message>
        <source>Remove Transparency
Remove Transparency</source>
        <translation></translation>
    </message>
    <message>
        <source>Get Transparency Mask
Get Transparency Mask</source>
        <translation></translation>
    </message>
    <message>
        <source>Remove Alpha Channel</source>
        <translation></translation>
    </message>
    <message>
        <source>Invert Alpha Channel</source>
        <translation></translation>
    </message>
    <message>
        <source>Toggle Alpha Palette </source>
        <translation></translation>
    </message>
    <message>
        <source>Strip Alpha</source>
        <translation></translation>
    </message>
    <message>
        <source>Create from lightness</source>
        <translation></translation>
    </message>
    <message>
        <source>Split RGB</source>
        <translation></translation>
    </message>
    <message>
        <source>Split YUV</source>
        <translation></translation>
    </message>
    <message>
        <source>Split HSL</source>
        <translation></translation>
    </message>
    <message>
        <source>Split to CMYK</source>
        <translation></translation>
    </message>
    <message>
        <source>Split YIQ</source>
        <translation></translation>
    </message>
    <message>
        <source>Split XYZ</source>
        <translation></translation>
    </message>
    <message>
        <source>Split</source>
        <translation></translation>
    </message>
    <message>
        <source>Combine</source>
        <translation></translation>
    </message>
    <message>
        <source>Pseudo Colors
Pseudo Colors</source>
        <translation></translation>
    </message>
    <message>
        <source>Colorize...
Colorize...</source>
        <translation></translation>
    </message>
    <message>
        <source>Gamma
Gamma</source>
        <translation></translation>
    </message>
    <message>
        <source>Repair...</source>
        <translation></translation>
    </message>
    <message>
        <source>Palette
Palette</source>
        <translation></translation>
    </message>
    <message>
        <source>FFT</source>
        <translation></translation>
    </message>
    <message>
        <source>Ellipse transform
Ellipse transform</source>
        <translation></translation>
    </message>
    <message>
        <source>custom filter</source>
        <translation></translation>
    </message>
    <message>
        <source>Mix</source>
        <translation></translation>
    </message>
    <message>
        <source>DataExt</source>
        <translation></translation>
    </message>
    <message>
        <source>JPEG compression ...</source>
        <translation></translation>
    </message>
</context>
<context>
    <name>Status</name>
    <message>
        <source>Time (s): %1</source>
        <translation></translation>
    </message>
</context>
<context>
    <name>WindowCapture</name>
    <message>
        <source>Window capture needs an X11 display, and this session has none.</source>
        <translation></translation>
    </message>
    <message>
        <source>The window is gone.</source>
        <translation></translation>
    </message>
    <message>
        <source>The screen cannot be read.</source>
        <translation></translation>
    </message>
    <message>
        <source>The screen's pixel format (%1 bits) is not supported.</source>
        <translation></translation>
    </message>
</context>
</TS>
